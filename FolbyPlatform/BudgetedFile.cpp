#include "FolbyPlatform/BudgetedFile.h"

#include "FolbyPlatform/ReadBudget.h"

namespace folby {

BudgetedFile::BudgetedFile(int fd, const ReadBudget &budget)
    : m_budget(budget)
{
    // An unbuffered device hands every read to readData, so none outlives the budget.
    open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
}

qint64 BudgetedFile::readData(char *data, qint64 maxSize)
{
    if (m_budget.expired())
        return -1;
    return QFile::readData(data, maxSize);
}

} // namespace folby
