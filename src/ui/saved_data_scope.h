#pragma once

#include <QVector>
#include <vector>

#include "saved_data_controller.h"

class PlotTrace;

// Saved data on the scope tab: an opened scope export shown as a frozen frame, a reference
// export drawn under the channels, and the CSV of the traces on screen.
class SavedDataScope : public SavedDataController {
    Q_OBJECT

public:
    explicit SavedDataScope(Oscilloscope& window);

    // Shows a scope export read back: auto redraw off, the display time of its length, every
    // shown bound channel with its field from the export.
    void show_opened(const ExportReader::Opened& opened);

    // One reference trace per channel, made with the first reference.
    std::vector<PlotTrace*> reference_traces;

    // x of sample k of a frame of n samples: k·T/(n − 1), T = n / 20000 s.
    static QVector<double> frame_times(int n);

protected:
    void _show_reference() override;
    QString _write_csv(const QString& title) override;
};
