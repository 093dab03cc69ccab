#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace folby {

class AppModel;
class AppMark;
class BigButton;
class StepTitle;
class SwitchRow;
class ThemedLabel;
class BigBytes;

// The last step: what the first scan found (the space the clean-up suggestions could
// free with the three largest kinds, or an "already neat" summary of the library),
// the tray and open-at-login switches, and the button that ends the first run.
class RevealStep : public QWidget
{
    Q_OBJECT
public:
    RevealStep(AppModel &model, std::function<void()> finish, QWidget *parent = nullptr);

    bool showsFoundSummary() const;
    BigButton *button() const { return m_button; }
    StepTitle *neatTitle() const { return m_neatTitle; }
    ThemedLabel *foundLine() const { return m_foundLine; }
    int tileCount() const { return m_tileCount; }
    SwitchRow *trayRow() const { return m_tray; }
    SwitchRow *loginRow() const { return m_login; }

private:
    void sync();
    void changeLogin(bool on);

    AppModel &m_model;
    QWidget *m_found;
    QWidget *m_neat;
    BigBytes *m_bytes;
    ThemedLabel *m_foundLine;
    QWidget *m_tiles;
    QHBoxLayout *m_tileRow;
    int m_tileCount = 0;
    StepTitle *m_neatTitle;
    SwitchRow *m_tray;
    SwitchRow *m_login;
    BigButton *m_button;
};

} // namespace folby
