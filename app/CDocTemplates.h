#pragma once

// The document templates of the program: for each kind of document window its id, its resource
// id and its document string (window title, document name, file-new name, filter name, filter
// extension, file-type id, file-type name, separated by '\n'). The classes that make the
// document, frame and view come with their subsystems; until then a template's factories are
// empty.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CDocTemplate
{
public:
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
    // The factories of the template's document, frame and view; empty until their subsystem
    // installs them.
    struct Factories
    {
        std::function<QObject*()> createDocument;
        std::function<QObject*(QObject* document)> createFrame;
        std::function<QObject*(QObject* frame)> createView;
    };

    CDocTemplate(int id, int resourceId);

    int Id() const { return m_id; }
    int ResourceId() const { return m_resourceId; }
    const QString& DocString() const { return m_docString; }
    // One field of the document string; empty beyond the seven.
    QString GetDocString(int index) const;
    Factories& Hooks() { return m_factories; }
    const Factories& Hooks() const { return m_factories; }

    // The document string of a resource id (129, 170, 119, 120, 138, 203, 137); empty for another.
    static QString DocumentString(int resourceId);

private:
    int m_id;
    int m_resourceId;
    QString m_docString;
    Factories m_factories;
};

// The templates by id, in creation order.
class CDocTemplateSet
{
public:
    // Adds a template (an id already present is replaced in place); returns it.
    CDocTemplate& Add(int id, int resourceId);
    // Null when no template has the id.
    CDocTemplate* Get(int id) const;
    const std::vector<std::unique_ptr<CDocTemplate>>& InOrder() const { return m_templates; }
    void Clear() { m_templates.clear(); }

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
};
