#pragma once

#include <QWidget>

class QTimer;

namespace folby {

class KitButton;
class ThemedLabel;

// The box under the locations that explains a missing broad file access and opens
// the settings where it is granted. It probes again every 1.5 s while it exists and
// turns into "Full Disk Access is on." once granted. On Linux the probe always
// reports granted, so the pane never shows the box.
class FullDiskAccessHelp : public QWidget
{
    Q_OBJECT
public:
    explicit FullDiskAccessHelp(QWidget *parent = nullptr);

    bool granted() const { return m_granted; }
    bool opened() const { return m_opened; }
    void grant();
    void refresh();
    QTimer *pollTimer() const { return m_poll; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    bool m_granted;
    bool m_opened = false;
    QTimer *m_poll;
    QWidget *m_grantedRow;
    QWidget *m_missingRow;
    QWidget *m_hintRow;
};

} // namespace folby
