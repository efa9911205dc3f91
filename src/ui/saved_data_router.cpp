/*
 * Sends an export folder to the tab of its kind, whichever tab asked. open numbers the request and
 * reads the folder on the asking tab's ExportOpener. _finish takes the outcome, reports a failure
 * on the asking tab, and otherwise switches to the scope or 2-D page by the export's kind and
 * shows it there. It then emits finished with the number. open_and_wait runs a local event loop
 * until finished arrives carrying its own number.
 */
#include "saved_data_router.h"

#include <QEventLoop>
#include <QPointer>
#include <QTabWidget>

#include "form_widget.h"
#include "logger.h"
#include "native_path.h"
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
    // Both tabs' «Открыть» signals lead here, so the choice of tab by kind is made in one place.
    for (SavedDataController* saved :
         {static_cast<SavedDataController*>(&scope_tab.saved_data()),
          static_cast<SavedDataController*>(&trajectory_tab.saved_data())})
        connect(saved, &SavedDataController::open_requested, this,
                [this](const QString& folder) { open(folder); });
}

SavedDataController& SavedDataRouter::_current() {
    // Any page other than the scope page counts as the trajectory tab.
    if (_tab_widget->currentWidget() == _tab_scope) return _scope_tab.saved_data();
    return _trajectory_tab.saved_data();
}

int SavedDataRouter::open(const QString& folder) {
    // Numbering starts at 1, and each open gets a new number so that finished can be matched to
    // it.
    const int number = ++_opens;
    SavedDataController* asked = &_current();
    asked->report_opening();
    // The tab's worker may hand the outcome over after the router has gone.
    QPointer<SavedDataRouter> router(this);
    asked->opener().read(folder,
                         [router, number, folder, asked](const ExportReader::Outcome& outcome) {
                             if (router) router->_finish(number, folder, asked, outcome);
                         });
    return number;
}

bool SavedDataRouter::open_and_wait(const QString& folder) {
    QEventLoop loop;
    bool opened = false;
    int number = 0;
    connect(this, &SavedDataRouter::finished, &loop, [&](int finished_number, bool ok) {
        // Outcomes of other opens carry other numbers and do not end this wait.
        if (finished_number != number) return;
        opened = ok;
        loop.quit();
    });
    number = open(folder);
    // The window still repaints, but clicks and keys wait until this open ends.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return opened;
}

void SavedDataRouter::_finish(int number, const QString& folder, SavedDataController* asked,
                              const ExportReader::Outcome& outcome) {
    if (!outcome.opened) {
        // The reader has logged its English error line already.
        asked->report_open_error(outcome.russian);
        emit finished(number, false);
        return;
    }
    const ExportReader::Opened& opened = *outcome.opened;
    SavedDataController* shown = nullptr;
    // Any kind other than Scope goes to the 2-D tab.
    if (opened.kind == ExportReader::Kind::Scope) {
        _tab_widget->setCurrentWidget(_tab_scope);
        _scope_tab.show_opened(opened);
        shown = &_scope_tab.saved_data();
    } else {
        _tab_widget->setCurrentWidget(_tab_2d);
        _trajectory_tab.show_opened(opened);
        shown = &_trajectory_tab.saved_data();
    }
    shown->report_opened(folder);
    // When one tab asked but the export went to the other, the asking tab's «Открытие…» would
    // otherwise stay.
    if (asked != shown) asked->clear_opening();
    qCInfo(logger()).noquote() << QStringLiteral("Opened %1").arg(NativePath::shown(folder));
    emit finished(number, true);
}
