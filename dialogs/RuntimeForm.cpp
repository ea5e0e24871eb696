#include "dialogs/RuntimeForm.h"

#include <QFile>
#include <QUiLoader>
#include <QWidget>

// Loads a form from a resource into a widget parented to parent; null when the file cannot be
// opened or the loader fails.
QWidget* loadRuntimeForm(const QString& resource, QWidget* parent)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QUiLoader loader;
    QWidget* form = loader.load(&file, parent);
    file.close();
    return form;
}
