#pragma once

#include <QObject>
#include <QString>

class QTabWidget;
class QWidget;
class ScopeTab;
class TrajectoryTab;

// Opens an export folder into the tab of its kind, whichever tab asked («Открыть» on either tab,
// the command line), and reports in that tab's label; a folder that cannot be read is reported in
// the current tab's label.
class SavedDataRouter : public QObject {
    Q_OBJECT

public:
    // `form`: the window's form, where the tab pages are found by object name.
    SavedDataRouter(QWidget* form, ScopeTab& scope_tab, TrajectoryTab& trajectory_tab);

    bool open(const QString& folder);

private:
    QTabWidget* _tab_widget;
    QWidget* _tab_scope;
    QWidget* _tab_2d;
    ScopeTab& _scope_tab;
    TrajectoryTab& _trajectory_tab;
};
