#pragma once

#include <QVector>
#include <array>

#include "plot_2d.h"
#include "saved_data_controller.h"

class AcquisitionSession;
class Canvas2D;
class ColorPath;
class QCheckBox;
class PlotTrace;

// Saved data on the trajectory tab: a reference export drawn under the path and the time traces,
// the CSV of the capture, and the X-Y path coloured by the position error. Part of the trajectory
// tab, whose views it draws on.
class SavedDataTrajectory : public SavedDataController {
    Q_OBJECT

public:
    static inline const QString ERROR_SCALE_LABEL = QStringLiteral("Ошибка позиции");
    static inline const QColor REFERENCE_PATH_COLOR = QColor(0xb0, 0xb0, 0xb0);

    SavedDataTrajectory(QWidget* form, Canvas2D& views, AcquisitionSession& session);

    // The X-Y path has new contents: rendered now when its view is on screen, else when it is
    // shown (rendering a hidden view would only delay the one on screen).
    void repaint_path_when_shown();

    // Colours the X-Y path by √(e_x² + e_y²), e = reference − actual, or draws it in one colour.
    void set_color_by_error(bool on);
    // Whether «Цвет по ошибке» is ticked.
    bool colors_by_error() const;

    // The reference's X-Y path and time trace i, made with the first reference (null before).
    const PlotTrace* reference_path() const { return _reference_path; }
    const PlotTrace* reference_time(int i) const { return _reference_time[static_cast<size_t>(i)]; }
    // The X-Y path coloured by the position error.
    const ColorPath& error_path() const { return *_error_path; }

protected:
    void _show_reference() override;
    QString _write_csv(const QString& title) override;

private:
    // The coloured path from the thinned path traces.
    void _update_error_path();

    // A path repaint waits for its view to be shown.
    void _repaint_path_if_due();

    PlotTrace* _reference_path = nullptr;
    std::array<PlotTrace*, Plot2D::NUMBER_OF_SERIES> _reference_time{};
    ColorPath* _error_path;
    QCheckBox* _check_box_color_by_error_2d;
    Canvas2D& _views;
    AcquisitionSession& _session;
    bool _path_repaint_due = false;
};
