#include "designer/StyleSheetForm.h"

#include "widgets/FontComboBox.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>

#include <algorithm>

namespace {

constexpr int kStandardSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36, 48, 60, 72};

// A bitmap face exists in some sizes only; every other face the system draws at any size.
QList<int> faceSizes(const QString& faceName) {
    if (!IsVectorFont(faceName) && QFontDatabase::families().contains(faceName) &&
        !QFontDatabase::isScalable(faceName)) {
        QList<int> sizes = QFontDatabase::pointSizes(faceName);
        if (!sizes.isEmpty())
            return sizes;
    }
    return QList<int>(std::begin(kStandardSizes), std::end(kStandardSizes));
}

} // namespace

void FillFontSizes(QComboBox* sizeBox, QLabel* trueTypeLabel, const QString& faceName) {
    const QString text = sizeBox->currentText();
    sizeBox->clear();
    QList<int> sizes = faceSizes(faceName);
    std::sort(sizes.begin(), sizes.end());
    for (int size : sizes) {
        const QString item = QString::number(size);
        if (sizeBox->findText(item, Qt::MatchExactly) < 0)
            sizeBox->addItem(item);
    }
    sizeBox->setCurrentIndex(-1);
    sizeBox->setEditText(text);
    const bool embeddable = IsTrueTypeFont(faceName) && IsEmbeddableFont(faceName);
    trueTypeLabel->setText(embeddable ? QLatin1String(kEmbeddableTrueTypeText) : QString());
}
