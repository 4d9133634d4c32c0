#include "support/tagged_songs.h"

#include "support/audio_fixtures.h"

#include <QCryptographicHash>
#include <QFile>
#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>

namespace {

TagLib::String To_Tag(const QString& text)
{
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

bool Write_Sound(const QString& path, TagKind kind)
{
    const QString wav = path + ".source.wav";
    QFile source(kind == TagKind::WavId3v2 ? path : wav);
    if (!source.open(QIODevice::WriteOnly) || source.write(Make_Wav(1.0)) < 0)
        return false;
    source.close();
    switch (kind) {
    case TagKind::WavId3v2:
        return true;
    case TagKind::Vorbis: {
        const bool made = Run_Sox({wav, "-r", "44100", "-t", "vorbis", path});
        QFile::remove(wav);
        return made;
    }
    default: {
        const bool made = Encode_Mp3(wav, path);
        QFile::remove(wav);
        return made;
    }
    }
}

void Set(TagLib::Tag& tag, const QString& artist, const QString& date)
{
    TagLib::PropertyMap properties = tag.properties();
    if (!artist.isEmpty())
        properties.replace("ARTIST", TagLib::StringList(To_Tag(artist)));
    if (!date.isEmpty())
        properties.replace("DATE", TagLib::StringList(To_Tag(date)));
    tag.setProperties(properties);
}

}  // namespace

bool Make_Tagged_Song(const QString& path, TagKind kind, const QString& artist, const QString& date)
{
    if (!Write_Sound(path, kind))
        return false;
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case TagKind::Id3v2Utf16:
    case TagKind::Id3v2Tdrl:
    case TagKind::Id3v2Tdor: {
        const char* dateFrame = kind == TagKind::Id3v2Tdrl ? "TDRL" : kind == TagKind::Id3v2Tdor ? "TDOR" : "TDRC";
        TagLib::MPEG::File file(name.constData());
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
        if (!artist.isEmpty()) {
            auto* frame = new TagLib::ID3v2::TextIdentificationFrame("TPE1", TagLib::String::UTF16);
            frame->setText(To_Tag(artist));
            tag->addFrame(frame);
        }
        if (!date.isEmpty()) {
            auto* frame = new TagLib::ID3v2::TextIdentificationFrame(dateFrame, TagLib::String::UTF16);
            frame->setText(To_Tag(date));
            tag->addFrame(frame);
        }
        return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
    }
    case TagKind::Id3v1Latin1: {
        TagLib::MPEG::File file(name.constData());
        TagLib::ID3v1::Tag* tag = file.ID3v1Tag(true);
        tag->setArtist(To_Tag(artist));
        tag->setYear(date.toUInt());
        return file.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripOthers);
    }
    case TagKind::Ape: {
        TagLib::MPEG::File file(name.constData());
        Set(*file.APETag(true), artist, date);
        return file.save(TagLib::MPEG::File::APE, TagLib::File::StripOthers);
    }
    case TagKind::Vorbis: {
        TagLib::Ogg::Vorbis::File file(name.constData());
        Set(*file.tag(), artist, date);
        return file.save();
    }
    case TagKind::WavId3v2: {
        TagLib::RIFF::WAV::File file(name.constData());
        Set(*file.ID3v2Tag(), artist, date);
        return file.save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripOthers);
    }
    }
    return false;
}

QByteArray File_Hash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}
