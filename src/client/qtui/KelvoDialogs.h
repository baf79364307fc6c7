// The browser's modal dialogs as the main window opens them: the login,
// the connection settings (new or properties), the properties of a tree
// object, the conditions of a table browse and the deployment wizard.
// Each shows modally over parent and reports through the object model.
#pragma once

#include <memory>
#include <string>

class DBApp;
class DCItem;
class QWidget;
class TabItem;

bool KelvoShowLoginDialog(QWidget* parent, DBApp& app, const std::shared_ptr<DCItem>& conn);  // true when OK
bool KelvoShowConnSetDialog(QWidget* parent, DBApp& app, const std::shared_ptr<DCItem>& conn, bool isNew,
                            const std::string& groupName);  // true when saved
void KelvoShowDBProperty(QWidget* parent, DBApp& app, /* the tree node key */ const std::string& nodeKey);
bool KelvoShowBrowTabSet(QWidget* parent, DBApp& app,
                         const std::shared_ptr<TabItem>& tab);  // true when the user chose Browse
// The script deployment wizard; ftpServer and ftpPath fill the FTP step's
// boxes when not empty. True when it was closed before an installation
// succeeded.
bool KelvoShowInstWizard(QWidget* parent, DBApp& app, const std::string& ftpServer, const std::string& ftpPath);
