// The program's pictures: one coherent set of SVG images (from the Breeze
// icon theme, see icons/ICONS.md) for the tree's image keys and the
// toolbar's buttons. SVG keeps them sharp at any screen scale.
#pragma once

#include <QIcon>
#include <string>
#include <vector>

namespace kelvo::qt {

// The picture of a tree image key ("Table", "DBConnOnline" ...); a null
// icon for "", "<Null>" or a key the set does not have. Keys compare
// without letter case.
QIcon TreeImage(const std::string& key);
// A node's icon: Image normally, SelectedImage while the node is selected
// (Image then too when SelectedImage is "" or "<Null>").
QIcon TreeNodeIcon(const std::string& Image, const std::string& SelectedImage);
// The picture of a toolbar button key ("Execute", "Cancel" ...; "EditMode"
// and "ViewMode" are the two pictures of the edit-state button).
QIcon ToolbarImage(const std::string& key);

std::vector<std::string> TreeImageKeys();
std::vector<std::string> ToolbarImageKeys();

}  // namespace kelvo::qt
