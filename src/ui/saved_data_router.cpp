#include "saved_data_router.h"

#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTabWidget>

#include "form_widget.h"
#include "label_report.h"
#include "logger.h"
#include "process_thread.h"
#include "saved_data_scope.h"
#include "saved_data_trajectory.h"
#include "scope_tab.h"
#include "thread_order.h"
#include "trajectory_tab.h"

SavedDataRouter::SavedDataRouter(QWidget* form, ScopeTab& scope_tab, TrajectoryTab& trajectory_tab)
    : _tab_widget(form_widget<QTabWidget>(form, QStringLiteral("tab_widget"))),
      _tab_scope(form_widget<QWidget>(form, QStringLiteral("tab_scope"))),
      _tab_2d(form_widget<QWidget>(form, QStringLiteral("tab_2d"))),
      _scope_tab(scope_tab),
      _trajectory_tab(trajectory_tab),
      _reader(std::make_unique<ProcessThread>()) {
    for (SavedDataController* saved :
         {static_cast<SavedDataController*>(&scope_tab.saved_data()),
          static_cast<SavedDataController*>(&trajectory_tab.saved_data())})
        connect(saved, &SavedDataController::open_requested, this,
                [this](const QString& folder) { open(folder); });
    _reader->start();
}

SavedDataRouter::~SavedDataRouter() {
    _reader->stop_thread();
    _reader->wait_finished();
}

SavedDataController& SavedDataRouter::_current() {
    if (_tab_widget->currentWidget() == _tab_scope) return _scope_tab.saved_data();
    return _trajectory_tab.saved_data();
}

int SavedDataRouter::open(const QString& folder) {
    const int number = ++_opens;
    SavedDataController* asked = &_current();
    asked->report_opening();
    // The path's bytes as the file system has them: the reader never converts them back.
    const QByteArray path = QFile::encodeName(folder);
    _reader->add_task([this, number, folder, asked, path] {
        auto outcome = std::make_shared<const ExportReader::Outcome>(ExportReader::try_read(path));
        queue_call(this, [this, number, folder, asked, outcome] {
            _finish(number, folder, asked, *outcome);
        });
    });
    return number;
}

bool SavedDataRouter::open_and_wait(const QString& folder) {
    QEventLoop loop;
    bool opened = false;
    int number = 0;
    connect(this, &SavedDataRouter::finished, &loop, [&](int finished_number, bool ok) {
        if (finished_number != number) return;
        opened = ok;
        loop.quit();
    });
    number = open(folder);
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
    if (asked != shown && asked->label_open_data->text() == SavedDataController::OPENING_TEXT)
        LabelReport::show(asked->label_open_data, QString());
    qCInfo(logger()).noquote() << QStringLiteral("Opened %1").arg(folder);
    emit finished(number, true);
}
