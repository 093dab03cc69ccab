#include "FolbyEngine/Engine.h"
#include "FolbyUI/Window.h"
#include <QApplication>
#include <QtWidgets/QWidget>
