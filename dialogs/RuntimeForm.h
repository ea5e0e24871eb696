#pragma once

#include <QString>

class QWidget;

// Builds a run-time form from the resource collection (":/forms/...") as a child of parent.
// Returns null when the form cannot be read; the dialogs then keep working without widgets.
QWidget* loadRuntimeForm(const QString& resource, QWidget* parent);
