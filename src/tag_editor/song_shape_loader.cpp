#include "tag_editor/song_shape_loader.h"

#include "bindings/song_decoder.h"

SongShapeLoader::SongShapeLoader(SongDecoder& decoder, SummaryCache& cache, QObject* parent)
    : QObject(parent), decoder_(decoder), cache_(cache)
{
    connect(&decoder_, &SongDecoder::Grown, this, &SongShapeLoader::Decoded);
    connect(&decoder_, &SongDecoder::Finished, this, &SongShapeLoader::Decoding_Finished);
    connect(&decoder_, &SongDecoder::Failed, this, &SongShapeLoader::Failed);
    cacheWriter_.setMaxThreadCount(1);
}

void SongShapeLoader::Load(const QString& fileName)
{
    decoder_.Cancel();
    fileName_ = fileName;
    summary_.Clear();
    ending_ = {};
    emit Cleared();
    identity_ = Identity_Of(fileName);
    if (identity_) {
        if (auto cached = cache_.Find(*identity_)) {
            summary_ = std::move(*cached);
            ending_ = Find_Ending(summary_);
            emit Grown(summary_);
            emit Done(ending_);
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
    if (identity_ && Identity_Of(fileName_) == identity_)
        cacheWriter_.start([&cache = cache_, identity = *identity_, summary = summary_] { cache.Store(identity, summary); });
    ending_ = Find_Ending(summary_);
    emit Done(ending_);
}
