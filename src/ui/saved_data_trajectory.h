#pragma once

#include <QVector>
#include <array>

#include "plot_2d.h"
#include "saved_data_controller.h"

class ColorPath;
class QCheckBox;
class PlotTrace;

// Saved data on the trajectory tab: an opened trajectory export shown as a stopped capture, a
// reference export drawn under the path and the time traces, the CSV of the capture, and the
// X-Y path coloured by the position error.
class SavedDataTrajectory : public SavedDataController {
    Q_OBJECT

public:
    static inline const QString ERROR_SCALE_LABEL = QStringLiteral("Ошибка позиции");
    static inline const QColor REFERENCE_PATH_COLOR = QColor(0xb0, 0xb0, 0xb0);

    explicit SavedDataTrajectory(Oscilloscope& window);

    // Shows a trajectory export read back as a stopped capture of its axes.
    void show_opened(const ExportReader::Opened& opened);

    // Colours the X-Y path by √(e_x² + e_y²), e = reference − actual, or draws it in one colour.
    void set_color_by_error(bool on);

    QCheckBox* check_box_color_by_error_2d;
    // Made with the first reference.
    PlotTrace* reference_path = nullptr;
    std::array<PlotTrace*, Plot2D::NUMBER_OF_SERIES> reference_time{};
    ColorPath* error_path;

protected:
    void _show_reference() override;
    QString _write_csv(const QString& title) override;

private:
    // The coloured path from the thinned path traces.
    void _update_error_path();

    // An opened capture's path waits for its view to be shown.
    bool _path_repaint_due = false;
};
