#pragma once

#include <QAbstractButton>

class QTimer;

namespace folby {

// An icon button of the sidebar footer, 30 × 26: its symbol in the secondary text
// colour (the text colour and a faint rounded wash under the pointer). While spinning,
// a small spinner stands over the symbol's place; the button stays clickable. Its help
// is both its tooltip and its accessible name.
class FooterButton : public QAbstractButton
{
    Q_OBJECT
public:
    FooterButton(const QString &symbol, const QString &help, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    QString symbol() const { return m_symbol; }
    void setHelp(const QString &help);
    QString help() const { return toolTip(); }
    void setSpinning(bool spinning);
    bool isSpinning() const { return m_spinning; }
    // The settings link has no hover look.
    void setHoverEffect(bool on) { m_hoverEffect = on; }

    QSize sizeHint() const override { return QSize(30, 26); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void syncTimer();

    QString m_symbol;
    bool m_spinning = false;
    bool m_hovering = false;
    bool m_hoverEffect = true;
    QTimer *m_timer;
};

} // namespace folby
