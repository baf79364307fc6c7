/*
 * Finds SVG pictures in the resource folders by key regardless of letter case and wraps them in an
 * icon engine that draws at any requested size. Keys() lists a folder once, mapping lower-case
 * keys to file names. PathOf() turns a key into a resource path. LoadSvg() reads each path once
 * and recolours one-ink pictures to the palette. Make() pairs the normal and selected pictures in
 * a KelvoIconEngine, which picks a renderer by icon mode and caches the pixmaps it draws.
 */
#include "KelvoIcons.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <algorithm>
#include <memory>

#include "QtControls.h"

namespace kelvo::qt {

namespace {

// Canonical key by lower-case key, for one folder of the resources.
const QHash<QString, QString>& Keys(const QString& folder) {
    // Each folder is listed on first use and never refreshed, so the resources of "tree" and
    // "toolbar" are read once each.
    static QHash<QString, QHash<QString, QString>> all;
    auto it = all.find(folder);
    if (it == all.end()) {
        QHash<QString, QString> keys;
        const QStringList files = QDir(":/kelvo/" + folder).entryList({"*.svg"}, QDir::Files, QDir::Name);
        for (const QString& f : files) {
            // Drops the four characters of ".svg": "Table.svg" gives the key "Table", stored under
            // "table".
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
    // The stored canonical key rebuilds the exact file name, so "TABLE" finds
    // ":/kelvo/tree/Table.svg". An unknown key gives an empty path.
    return it == keys.end() ? QString() : ":/kelvo/" + folder + "/" + *it + ".svg";
}

QString ColorText(const QColor& c) { return c.name(QColor::HexRgb); }

// The pictures are drawn in one ink; the plain dark ink follows the
// palette's text colour (a dark desktop theme gets light pictures), and a
// selected node shows its picture in the selection's text colour.
struct Svg {
    std::unique_ptr<QSvgRenderer> normal, selected;
};

std::shared_ptr<Svg> LoadSvg(const QString& path) {
    // One Svg per path for the whole run, so its colours are those of the palette when the path
    // was first loaded. An unreadable file gives nullptr and is not cached.
    static QHash<QString, std::shared_ptr<Svg>> cache;
    auto it = cache.find(path);
    if (it != cache.end()) return *it;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return nullptr;
    QString text = QString::fromUtf8(f.readAll());
    const QPalette pal = QApplication::palette();
    // Only pictures carrying a ColorScheme- class are recoloured; the others keep their own
    // colours and get no selected renderer.
    const bool oneInk = text.contains(QLatin1String("ColorScheme-"));
    if (oneInk) text.replace(QLatin1String("#232629"), ColorText(pal.color(QPalette::WindowText)), Qt::CaseInsensitive);
    auto svg = std::make_shared<Svg>();
    svg->normal = std::make_unique<QSvgRenderer>(text.toUtf8());
    if (oneInk) {
        QString sel = text;
        // Every six-digit colour, including the ink just set, becomes the selection's text colour.
        // The \b keeps an eight-digit colour from matching after its sixth digit.
        sel.replace(QRegularExpression(QStringLiteral("#[0-9a-fA-F]{6}\\b")), ColorText(pal.color(QPalette::HighlightedText)));
        svg->selected = std::make_unique<QSvgRenderer>(sel.toUtf8());
    }
    cache.insert(path, svg);
    return svg;
}

// Renders the SVG at whatever size and scale the view asks for.
class KelvoIconEngine final : public QIconEngine {
public:
    KelvoIconEngine(std::shared_ptr<Svg> normal, std::shared_ptr<Svg> selected)
        : normal_(std::move(normal)), selected_(std::move(selected)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QSvgRenderer* r = Renderer(mode);
        if (!r) return;
        painter->save();
        // A disabled icon is the same picture drawn at 35 % opacity.
        if (mode == QIcon::Disabled) painter->setOpacity(0.35);
        r->render(painter, QRectF(rect));
        painter->restore();
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    // size is in device pixels: for a scaled screen the icon asks for the
    // scaled size and sets the pixmap's ratio itself.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // The key combines renderer address, size and mode, so each size and each renderer gets
        // its own pixmap, kept for the engine's lifetime.
        const QString key = QString::number(reinterpret_cast<quintptr>(Renderer(mode)), 16) + "_" +
                            QString::number(size.width()) + "x" + QString::number(size.height()) + "_" +
                            QString::number(static_cast<int>(mode));
        auto it = cache_.find(key);
        if (it != cache_.end()) return *it;
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            paint(&p, QRect(QPoint(), size), mode, state);
        }
        QPixmap pm = QPixmap::fromImage(img);
        cache_.insert(key, pm);
        return pm;
    }
    QIconEngine* clone() const override { return new KelvoIconEngine(normal_, selected_); }
    QString key() const override { return QStringLiteral("KelvoSvg"); }
    bool isNull() override { return !normal_ && !selected_; }

private:
    // In Selected mode the selected picture wins, using its recoloured variant when it has one.
    // Without a selected picture, the normal picture's recoloured variant is used if present.
    // Every other mode draws the normal picture's plain renderer, or nothing when there is no
    // normal picture.
    QSvgRenderer* Renderer(QIcon::Mode mode) const {
        if (mode == QIcon::Selected) {
            if (selected_) return selected_->selected ? selected_->selected.get() : selected_->normal.get();
        }
        if (normal_) return mode == QIcon::Selected && normal_->selected ? normal_->selected.get() : normal_->normal.get();
        return nullptr;
    }
    std::shared_ptr<Svg> normal_, selected_;
    QHash<QString, QPixmap> cache_;
};

QIcon Make(const QString& normalPath, const QString& selectedPath) {
    auto normal = normalPath.isEmpty() ? nullptr : LoadSvg(normalPath);
    auto selected = selectedPath.isEmpty() ? nullptr : LoadSvg(selectedPath);
    // Both keys missing or unreadable give a null icon rather than an engine that draws nothing.
    if (!normal && !selected) return {};
    return QIcon(new KelvoIconEngine(normal, selected));
}

std::vector<std::string> KeyList(const QString& folder) {
    std::vector<std::string> out;
    for (const QString& k : Keys(folder)) out.push_back(FromQ(k));
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

QIcon TreeImage(const std::string& key) { return Make(PathOf("tree", key), {}); }

QIcon TreeNodeIcon(const std::string& Image, const std::string& SelectedImage) {
    return Make(PathOf("tree", Image), PathOf("tree", SelectedImage));
}

QIcon ToolbarImage(const std::string& key) { return Make(PathOf("toolbar", key), {}); }

std::vector<std::string> TreeImageKeys() { return KeyList("tree"); }
std::vector<std::string> ToolbarImageKeys() { return KeyList("toolbar"); }

}  // namespace kelvo::qt
