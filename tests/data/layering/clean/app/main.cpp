#include "FolbyUI/Kit/Window.h"
#include <QApplication>
