/*
 * Finds the movie box of a file and builds a track from each track box in it, keeping the
 * supported ones and counting the others. Without a movie box the presentation stays empty.
 */
#include "PeloraVideoDesktop/mp4demux/Mp4Presentation.h"

#include "platform/FourCc.h"

namespace Quen::Mp4 {

using Pelora::BoxType;

Mp4Presentation::Mp4Presentation(AtomReader& file) {
    Atom fileBox(file);
    Atom* const movie = fileBox.FindChild(BoxType("moov"));
    if (!movie) return;
    header_ = ReadTimeHeader(movie->FindChild(BoxType("mvhd")));

    size_t trackIndex = 0;
    for (size_t index = 0; index < movie->ChildCount(); ++index) {
        Atom& box = *movie->Child(index);
        if (box.Type() != BoxType("trak") && box.Type() != BoxType("cctk")) continue;
        // The index also advances for skipped tracks, so names keep the numbering of the file.
        auto track = std::make_shared<const Mp4Track>(box, header_, fileBox.Length(), trackIndex++);
        if (track->IsSupported()) {
            tracks_.push_back(std::move(track));
        } else {
            ++skippedTrackCount_;
        }
    }
}

}  // namespace Quen::Mp4
