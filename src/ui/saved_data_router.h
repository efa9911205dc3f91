#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "export_reader.h"

class QTabWidget;
class QWidget;
class SavedDataController;
class ScopeTab;
class TrajectoryTab;

// Opens an export folder into the tab of its kind, whichever tab asked («Открыть» on either tab,
// the command line), and reports in that tab's label; a folder that cannot be read is reported in
// the label of the tab that asked. The folder is read on the asking tab's worker (its
// ExportOpener), «Открытие…» in the label meanwhile, so that a slow or large read never holds the
// window.
class SavedDataRouter : public QObject {
    Q_OBJECT

public:
    // `form`: the window's form, where the tab pages are found by object name.
    SavedDataRouter(QWidget* form, ScopeTab& scope_tab, TrajectoryTab& trajectory_tab);

    // Starts reading `folder`; returns the open's number, which finished() carries.
    int open(const QString& folder);
    // open, then waits for its end with the event loop painting the window (user input waits);
    // returns whether it opened.
    bool open_and_wait(const QString& folder);

signals:
    void finished(int number, bool opened);

private:
    SavedDataController& _current();
    void _finish(int number, const QString& folder, SavedDataController* asked,
                 const ExportReader::Outcome& outcome);

    QTabWidget* _tab_widget;
    QWidget* _tab_scope;
    QWidget* _tab_2d;
    ScopeTab& _scope_tab;
    TrajectoryTab& _trajectory_tab;
    int _opens = 0;
};
