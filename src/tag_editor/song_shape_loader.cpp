/*
 * Delivers one song's shape at a time: Load cancels the decoder and clears the shape, then either
 * replays a cached summary or starts decoding, whose signals reach the slots connected in the
 * constructor. When the shape is whole, Judge finds the ending on the pool's thread and posts it
 * back to the loader's thread.
 */
#include "tag_editor/song_shape_loader.h"

#include "player/song_decoder.h"

SongShapeLoader::SongShapeLoader(SongDecoder& decoder, SummaryCache& cache, QObject* parent)
    : QObject(parent), decoder_(decoder), cache_(cache)
{
    connect(&decoder_, &SongDecoder::Grown, this, &SongShapeLoader::Decoded);
    connect(&decoder_, &SongDecoder::Finished, this, &SongShapeLoader::Decoding_Finished);
    connect(&decoder_, &SongDecoder::Failed, this, &SongShapeLoader::Failed);
    // A single thread runs the judgements one after another, in the order they were started.
    judge_.setMaxThreadCount(1);
}

void SongShapeLoader::Load(const QString& fileName)
{
    decoder_.Cancel();
    ++load_;
    fileName_ = fileName;
    summary_.Clear();
    ending_ = {};
    emit Cleared();
    identity_ = Identity_Of(fileName);
    if (identity_) {
        if (auto cached = cache_.Find(*identity_)) {
            summary_ = std::move(*cached);
            emit Grown(summary_);
            Judge(false);
            return;
        }
    }
    decoder_.Start(fileName);
}

void SongShapeLoader::Decoded(const SongSummary& steps)
{
    summary_.Append(steps);
    emit Grown(steps);
}

// A file changed while it was read keeps no summary: it may be of neither.
void SongShapeLoader::Decoding_Finished()
{
    Judge(identity_ && Identity_Of(fileName_) == identity_);
}

void SongShapeLoader::Judge(bool keep)
{
    // The lambda takes copies of the load number, identity and summary, so a later Load may change
    // the members while it runs.
    judge_.start([this, load = load_, &cache = cache_, identity = identity_, summary = summary_, keep] {
        const SongEnding ending = Find_Ending(summary);
        QMetaObject::invokeMethod(
            this,
            [this, load, ending] {
                if (load != load_)
                    return;
                ending_ = ending;
                emit Done(ending_);
            },
            Qt::QueuedConnection);
        if (keep)
            cache.Store(*identity, summary);
    });
}
