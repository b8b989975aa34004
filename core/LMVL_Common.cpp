#include "core/LMVL_Common.h"

#include "core/AsmTrunc.h"

#include <QFileInfo>

QRect FitToAspect(QSize designSize, const QRect& bounds) {
    const int w = bounds.width();
    const int h = bounds.height();
    if (designSize.width() <= 0 || designSize.height() <= 0)
        designSize = QSize(w, h);
    if (w <= 0 || h <= 0 || designSize.width() <= 0 || designSize.height() <= 0)
        return QRect(bounds.left(), bounds.top(), std::max(w, 0), std::max(h, 0));

    const float ratio = static_cast<float>(designSize.height()) / static_cast<float>(designSize.width());
    int fittedWidth = w;
    int fittedHeight = roundHalfEven32(static_cast<double>(w) * static_cast<double>(ratio));
    if (h < fittedHeight) {
        fittedHeight = h;
        fittedWidth = roundHalfEven32(static_cast<double>(h) / static_cast<double>(ratio));
    }
    const int left = bounds.left() + (w - fittedWidth) / 2;
    const int top = bounds.top() + (h - fittedHeight) / 2;
    return QRect(QPoint(left, top), QPoint(left + fittedWidth - 1, top + fittedHeight - 1));
}

QString ShortenFileName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const bool hasExtension = dot > slash;
    const QString base = hasExtension ? name.left(dot) : name;
    const QString ext = hasExtension ? name.mid(dot) : QString();
    return base.left(26) + ext;
}
