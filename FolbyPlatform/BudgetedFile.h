#pragma once

#include <QFile>

namespace folby {

class ReadBudget;

// A read-only QFile over an open descriptor (not closed with it) whose reads fail once
// the budget's time is spent. Libraries that read through a QIODevice (poppler) then
// meet the end of their input and give up, instead of scanning a huge or broken file
// for minutes.
class BudgetedFile : public QFile
{
public:
    BudgetedFile(int fd, const ReadBudget &budget);

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    const ReadBudget &m_budget;
};

} // namespace folby
