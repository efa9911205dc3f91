#include "saved_data_router.h"

#include <QTabWidget>

#include "export_reader.h"
#include "form_widget.h"
#include "logger.h"
#include "open_error.h"
#include "saved_data_scope.h"
#include "saved_data_trajectory.h"
#include "scope_tab.h"
#include "trajectory_tab.h"

SavedDataRouter::SavedDataRouter(QWidget* form, ScopeTab& scope_tab, TrajectoryTab& trajectory_tab)
    : _tab_widget(form_widget<QTabWidget>(form, QStringLiteral("tab_widget"))),
      _tab_scope(form_widget<QWidget>(form, QStringLiteral("tab_scope"))),
      _tab_2d(form_widget<QWidget>(form, QStringLiteral("tab_2d"))),
      _scope_tab(scope_tab),
      _trajectory_tab(trajectory_tab) {
    for (SavedDataController* saved :
         {static_cast<SavedDataController*>(&scope_tab.saved_data()),
          static_cast<SavedDataController*>(&trajectory_tab.saved_data())})
        connect(saved, &SavedDataController::open_requested, this,
                [this](const QString& folder) { open(folder); });
}

bool SavedDataRouter::open(const QString& folder) {
    ExportReader::Opened opened;
    try {
        opened = ExportReader::read(folder);
    } catch (const OpenError& error) {
        SavedDataController& here = _tab_widget->currentWidget() == _tab_scope
                                        ? static_cast<SavedDataController&>(_scope_tab.saved_data())
                                        : _trajectory_tab.saved_data();
        here.report_open_error(QString::fromStdString(error.what()));
        return false;
    }
    if (opened.kind == ExportReader::Kind::Scope) {
        _tab_widget->setCurrentWidget(_tab_scope);
        _scope_tab.show_opened(opened);
        _scope_tab.saved_data().report_opened(folder);
    } else {
        _tab_widget->setCurrentWidget(_tab_2d);
        _trajectory_tab.show_opened(opened);
        _trajectory_tab.saved_data().report_opened(folder);
    }
    qCInfo(logger()).noquote() << QStringLiteral("Opened %1").arg(folder);
    return true;
}
