#include "FolbyUI/Window.h"
#include <QApplication>
