#include "app/view_overlays.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include "app/walkthrough.h"
#include "platform/core/code_page.h"

namespace paseo {

namespace {

QString FromText(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

QColor ColourOf(const std::array<std::uint8_t, 4>& c) { return QColor(c[0], c[1], c[2], c[3]); }

QPolygonF PolygonOf(const std::vector<std::array<float, 2>>& corners, const QPointF& offset) {
  QPolygonF polygon;
  for (const auto& c : corners) polygon << QPointF(c[0], c[1]) - offset;
  return polygon;
}

// The map in its corner of the view; a click on it walks the character there.
class MapWidget : public QWidget {
public:
  MapWidget(Walkthrough& walkthrough, QWidget& view) : QWidget(&view), walkthrough_(walkthrough), view_(view) {
    setObjectName("Mapa");
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Un clic lleva al personaje allí"));
  }

  // Over the map's rectangle of the view.
  void Place() {
    const MapFrame frame = walkthrough_.MapFrameOf(view_.width(), view_.height());
    const QRect area(QPoint(static_cast<int>(frame.left), static_cast<int>(frame.top)),
                     QSize(static_cast<int>(frame.width), static_cast<int>(frame.height)));
    if (geometry() != area) setGeometry(area);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const std::optional<MapPicture> map = walkthrough_.Map(view_.width(), view_.height());
    if (!map) return;
    QPainter painter(this);
    const QPointF offset = pos();
    painter.fillRect(rect(), ColourOf(MapPicture::kBackground));
    painter.setPen(Qt::NoPen);
    // The ground's polygons share their edges: smoothed, each edge would show as a seam.
    for (const MapPicture::Polygon& polygon : map->ground) {
      painter.setBrush(ColourOf(polygon.covered ? MapPicture::kCovered : MapPicture::kOpen));
      painter.drawPolygon(PolygonOf(polygon.corners, offset));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(ColourOf(MapPicture::kMarker));
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawPolygon(PolygonOf({map->marker.begin(), map->marker.end()}, offset));
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = mapToParent(event->position().toPoint());
    walkthrough_.MapClick(at.x(), at.y(), view_.width(), view_.height());
  }
  // The second click of a double click is one more click on the map, not the view's double click.
  void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }

private:
  Walkthrough& walkthrough_;
  QWidget& view_;
};

// Readable over any scene: light text on a dark, partly see-through ground.
constexpr const char* kPanelStyle =
    "QLabel { background-color: rgba(14, 18, 26, 205); color: #f0f0f0; border-radius: 6px; padding: 10px; }";
constexpr const char* kLabelStyle =
    "QLabel { background-color: rgba(14, 18, 26, 170); color: #ffffff; border-radius: 4px; padding: 3px 6px; }";

}  // namespace

ViewOverlays::ViewOverlays(Walkthrough& walkthrough, QWidget& view) : walkthrough_(walkthrough), view_(view) {
  help_ = new QLabel(&view);
  help_->setObjectName("Ayuda");
  help_->setStyleSheet(kPanelStyle);
  help_->setTextFormat(Qt::RichText);
  help_->setWordWrap(true);
  help_->setAttribute(Qt::WA_TransparentForMouseEvents);
  help_->hide();
  modes_ = new QLabel(&view);
  modes_->setObjectName("Modo");
  modes_->setStyleSheet(kLabelStyle);
  modes_->setAttribute(Qt::WA_TransparentForMouseEvents);
  modes_->hide();
  map_ = new MapWidget(walkthrough, view);
  map_->hide();
}

void ViewOverlays::Update() {
  const QString modes = FromText(walkthrough_.ModeText());
  modes_->setText(modes);
  modes_->adjustSize();
  modes_->move(8, 8);
  modes_->setVisible(!modes.isEmpty());

  if (walkthrough_.HelpShown()) {
    QString text = QStringLiteral("<b>Teclas y ratón</b>");
    for (const QString& line : FromText(Walkthrough::HelpText()).split('\n')) text += "<br>" + line.toHtmlEscaped();
    QStringList stored;
    for (std::int32_t n = 1; n <= 9; ++n)
      if (walkthrough_.StoredViewpoint(n)) stored << QString::number(n);
    text += "<br><br><b>Vistas guardadas:</b> " +
            (stored.isEmpty() ? QStringLiteral("ninguna (Ctrl+1 a Ctrl+9 guardan una)") : stored.join(", "));
    help_->setText(text);
    PlaceHelp();
    help_->show();
    help_->raise();
  } else {
    help_->hide();
  }

  auto* map = static_cast<MapWidget*>(map_);
  if (walkthrough_.MapShown()) {
    map->Place();
    map->show();
    map->update();
  } else {
    map->hide();
  }
}

// In the middle of the view, as wide as the text needs up to the view's width; the letters
// shrink until it fits the view's height (the window starts small).
void ViewOverlays::PlaceHelp() {
  const int margin = 8;
  const int room = std::max(40, view_.width() - 2 * margin), tall = std::max(40, view_.height() - 2 * margin);
  QFont font = view_.font();
  const qreal base = font.pointSizeF() > 0 ? font.pointSizeF() : 9;
  for (qreal size = base; size >= 6; size -= 0.5) {
    font.setPointSizeF(size);
    help_->setFont(font);
    // The text's width without wrapping, then wrapped to the view's width.
    help_->setWordWrap(false);
    const int width = std::min(room, std::max(help_->sizeHint().width(), 1));
    help_->setWordWrap(true);
    if (help_->heightForWidth(width) <= tall || size - 0.5 < 6) {
      const int height = std::min(tall, help_->heightForWidth(width));
      help_->setGeometry((view_.width() - width) / 2, (view_.height() - height) / 2, width, height);
      return;
    }
  }
}

void ViewOverlays::FrameDrawn() {
  if (!map_->isVisible()) return;
  static_cast<MapWidget*>(map_)->Place();
  map_->update();
}

}  // namespace paseo
