#pragma once

#include <QVector>
#include <QtGlobal>

// One field's samples. Implicitly shared: taking a copy under PlotData's mutex is O(1) and the
// copy stays an unchanging snapshot while the parse goes on writing its own buffer.
using Series = QVector<qint32>;
