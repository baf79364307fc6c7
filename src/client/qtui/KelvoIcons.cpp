#include "KelvoIcons.h"

#include <QDir>
#include <QHash>
#include <algorithm>

#include "QtControls.h"

namespace kelvo::qt {

namespace {

// Canonical key by lower-case key, for one folder of the resources.
const QHash<QString, QString>& Keys(const QString& folder) {
    static QHash<QString, QHash<QString, QString>> all;
    auto it = all.find(folder);
    if (it == all.end()) {
        QHash<QString, QString> keys;
        const QStringList files = QDir(":/kelvo/" + folder).entryList({"*.svg"}, QDir::Files, QDir::Name);
        for (const QString& f : files) {
            const QString key = f.left(f.size() - 4);
            keys.insert(key.toLower(), key);
        }
        it = all.insert(folder, keys);
    }
    return *it;
}

QString PathOf(const QString& folder, const std::string& key) {
    if (key.empty() || key == "<Null>") return {};
    const auto& keys = Keys(folder);
    auto it = keys.find(ToQ(key).toLower());
    return it == keys.end() ? QString() : ":/kelvo/" + folder + "/" + *it + ".svg";
}

QIcon Load(const QString& folder, const std::string& key) {
    static QHash<QString, QIcon> cache;
    const QString path = PathOf(folder, key);
    if (path.isEmpty()) return {};
    auto it = cache.find(path);
    if (it == cache.end()) it = cache.insert(path, QIcon(path));
    return *it;
}

std::vector<std::string> KeyList(const QString& folder) {
    std::vector<std::string> out;
    for (const QString& k : Keys(folder)) out.push_back(FromQ(k));
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

QIcon TreeImage(const std::string& key) { return Load("tree", key); }

QIcon TreeNodeIcon(const std::string& Image, const std::string& SelectedImage) {
    const QString normal = PathOf("tree", Image);
    const QString selected = PathOf("tree", SelectedImage);
    if (selected.isEmpty() || selected == normal) return TreeImage(Image);
    QIcon icon;
    if (!normal.isEmpty()) icon.addFile(normal, QSize(), QIcon::Normal);
    icon.addFile(selected, QSize(), QIcon::Selected);
    return icon;
}

QIcon ToolbarImage(const std::string& key) { return Load("toolbar", key); }

std::vector<std::string> TreeImageKeys() { return KeyList("tree"); }
std::vector<std::string> ToolbarImageKeys() { return KeyList("toolbar"); }

}  // namespace kelvo::qt
