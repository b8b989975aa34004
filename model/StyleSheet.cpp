/*
 * Sets up a style sheet's defaults and copies one sheet into another part by part. The random
 * transition set is a plain vector of catalogue rows, searched linearly.
 */
#include "model/StyleSheet.h"

#include <algorithm>

TStyleSheet::TStyleSheet() {
    for (TSlideCaption& caption : PresetCaptions) {
        caption.HorzPosition = 1; // centred
        caption.VertPosition = 2; // at the top
        caption.SingleLine = true;
    }
    // Every catalogue row without NotListedFlag joins the random set, in ascending row order.
    for (int row = 0; row < TransitionRowCount; ++row)
        if (!(TransitionCatalogue[row].Flags & NotListedFlag))
            RandomSet.push_back(static_cast<std::uint8_t>(row));
}

void TStyleSheet::AssignSheet(const TStyleSheet& source) {
    if (&source == this)
        return;
    Background.Assign(source.Background);
    DefaultCaption.Assign(source.DefaultCaption);
    Transition.Assign(source.Transition);
    DurationKind = source.DurationKind;
    DurationTime = source.DurationTime;
    // Both arrays have the fixed size 3, so they match index for index.
    for (std::size_t i = 0; i < PresetCaptions.size(); ++i)
        PresetCaptions[i].Assign(source.PresetCaptions[i]);
    RandomSet = source.RandomSet;
    ImageBorderWidth = source.ImageBorderWidth;
    ImageBorderColor = source.ImageBorderColor;
}

bool TStyleSheet::InRandomSet(int row) const {
    return std::find(RandomSet.begin(), RandomSet.end(), row) != RandomSet.end();
}

// Only the first equal element is erased. A row not in the set leaves it unchanged.
void TStyleSheet::RemoveFromRandomSet(int row) {
    const auto it = std::find(RandomSet.begin(), RandomSet.end(), row);
    if (it != RandomSet.end())
        RandomSet.erase(it);
}

const TPropertyTable& TStyleSheet::PublishedProperties() const {
    static const TPropertyTable none;
    return none;
}
