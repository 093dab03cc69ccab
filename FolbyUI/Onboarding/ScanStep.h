#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace folby {

class AppModel;
class BigButton;
class ScanRing;
class StepTitle;

// The scan step: the live count of files found while the first crawl runs. When the
// crawl ends (seen as a change of the model's indexing flag while the step is shown)
// it starts the clean-up scan once and moves the flow on 1.2 s later; its button
// moves on at once, once the crawl has ended and found something.
//
// Before the crawl has started the step says "Getting ready…" and offers no button:
// nothing has been found yet, and there is nothing to see.
class ScanStep : public QWidget
{
    Q_OBJECT
public:
    ScanStep(AppModel &model, std::function<void()> done, QWidget *parent = nullptr);

    // How the step looks for a state of the model.
    struct Look
    {
        QString title;
        bool turning = false;
        bool buttonShown = false;
        bool buttonEnabled = false;
        friend bool operator==(const Look &, const Look &) = default;
    };
    static Look lookFor(bool isIndexing, int found, bool sawIndexing);

    bool finished() const { return m_finished; }
    BigButton *button() const { return m_button; }
    StepTitle *stepTitle() const { return m_title; }

    // Seams for tests: the wait before moving on, and the clean-up scan it starts.
    void setFinishDelay(int ms) { m_delayMs = ms; }
    void setCleanupScan(std::function<void()> scan) { m_scanCleanup = std::move(scan); }

private:
    void indexingChanged();
    void sync();

    AppModel &m_model;
    std::function<void()> m_done;
    std::function<void()> m_scanCleanup;
    int m_delayMs = 1200;
    bool m_finished = false;
    bool m_sawIndexing = false;
    bool m_lastIndexing = false;
    ScanRing *m_ring;
    StepTitle *m_title;
    BigButton *m_button;
};

} // namespace folby
