#pragma once

#include "FolbyUI/Onboarding/ScopeChoice.h"
#include "FolbyUI/Onboarding/StandardFolders.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QStackedWidget;

namespace folby {

class BigButton;
class FolderChip;
class OptionCard;
class StepTitle;

// The scope step: "Everything" (the whole home folder) or "Pick folders" (any of the
// six standard folders, plus folders chosen in the open panel). Its button hands the
// chosen folders to the flow's start. While on screen it probes the broad file access
// every 1.5 s; on Linux the probe reports granted, so the step opens on Everything and
// the access card says what indexing the home folder means instead of how to grant.
class ScopeStep : public QWidget
{
    Q_OBJECT
public:
    explicit ScopeStep(std::function<void(const QStringList &)> start, QWidget *parent = nullptr);

    // The folders the start button passes on, from the current state.
    QStringList urls() const;
    const ScopeChoice &choice() const { return m_choice; }
    void setMode(ScopeChoice::Mode mode);
    void toggle(const QString &key);
    void addFolders(const QStringList &folders);
    // The add button's action: the open panel, then addFolders.
    void chooseExtraFolders();

    FolderChip *chip(const QString &key) const;
    QAbstractButton *addButton() const { return m_add; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeFolderGrid();
    QWidget *makeAccessCard();
    void sync();

    std::function<void(const QStringList &)> m_onStart;
    QList<StandardFolder> m_folders;
    QString m_home;
    ScopeChoice m_choice;
    OptionCard *m_everything;
    OptionCard *m_pick;
    QStackedWidget *m_pages;
    QList<FolderChip *> m_chips;
    QAbstractButton *m_add;
    BigButton *m_startButton;
};

} // namespace folby
