// The translation catalogues: every text of both pages, in the contexts each catalogue covers, finished in every language.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

using Text = std::pair<QString, QString>;  // context, source text

QString Read(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return QString::fromUtf8(file.readAll());
}

// The texts a form translates: each <string> not marked notr, in the form's class.
std::set<Text> FormTexts(const QString& path) {
  std::set<Text> texts;
  QXmlStreamReader xml(Read(path));
  QString context;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("class") && context.isEmpty()) {
      context = xml.readElementText();
    } else if (xml.name() == QLatin1String("string") &&
               xml.attributes().value(QLatin1String("notr")) != QLatin1String("true")) {
      const QString text = xml.readElementText();
      if (!text.isEmpty()) texts.insert({context, text});
    }
  }
  EXPECT_FALSE(xml.hasError()) << path.toStdString();
  return texts;
}

// Adjacent string literals from `at` on, joined as the compiler joins them.
QString Literals(const QString& code, int at) {
  static const QRegularExpression literal(QString::fromUtf8(R"re(\G\s*"((?:[^"\\]|\\.)*)")re"));
  QString text;
  for (auto m = literal.match(code, at); m.hasMatch(); m = literal.match(code, m.capturedEnd())) {
    text += m.captured(1).replace(QLatin1String("\\\""), QLatin1String("\""));
  }
  return text;
}

// The texts the code translates: QCoreApplication::translate with its context,
// TrBase (the base class's context) and tr (the class of the enclosing member).
std::set<Text> CodeTexts(const QString& path) {
  std::set<Text> texts;
  const QString code = Read(path);
  static const QRegularExpression translate(QString::fromUtf8(R"re(QCoreApplication::translate\(\s*"(\w+)",)re"));
  for (auto it = translate.globalMatch(code); it.hasNext();) {
    const auto m = it.next();
    const QString text = Literals(code, m.capturedEnd());  // empty where the text is a variable
    if (!text.isEmpty()) texts.insert({m.captured(1), text});
  }
  static const QRegularExpression base(QString::fromUtf8(R"re(\bTrBase\()re"));
  for (auto it = base.globalMatch(code); it.hasNext();) {
    const auto m = it.next();
    const QString text = Literals(code, m.capturedEnd());
    if (!text.isEmpty()) texts.insert({QStringLiteral("CLHScannerQTModuleBase"), text});
  }
  static const QRegularExpression member(QString::fromUtf8(R"re(^\S[^\n(]*\b(\w+)::~?\w+\()re"),
                                         QRegularExpression::MultilineOption);
  static const QRegularExpression tr(QString::fromUtf8(R"re([^\w:]tr\()re"));
  for (auto it = tr.globalMatch(code); it.hasNext();) {
    const auto m = it.next();
    QString owner;
    for (auto d = member.globalMatch(code.left(m.capturedStart())); d.hasNext();) owner = d.next().captured(1);
    texts.insert({owner, Literals(code, m.capturedEnd())});
  }
  return texts;
}

struct Catalogue {
  std::map<Text, QString> translations;
  std::set<Text> unfinished;
};

Catalogue Load(const QString& path) {
  Catalogue catalogue;
  QXmlStreamReader xml(Read(path));
  QString context;
  QString source;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("name")) {
      context = xml.readElementText();
    } else if (xml.name() == QLatin1String("source")) {
      source = xml.readElementText();
    } else if (xml.name() == QLatin1String("translation")) {
      const bool unfinished = !xml.attributes().value(QLatin1String("type")).isEmpty();
      const QString translation = xml.readElementText();
      catalogue.translations[{context, source}] = translation;
      if (unfinished || translation.isEmpty()) catalogue.unfinished.insert({context, source});
    }
  }
  EXPECT_FALSE(xml.hasError()) << path.toStdString();
  return catalogue;
}

TEST(CatalogueTest, EveryCatalogueHasAFinishedTranslationOfEveryTextItCovers) {
  const QDir panel(QStringLiteral(PANEL_SOURCE_DIR));
  std::set<Text> all;
  for (const QString& name : QDir(panel.filePath(QStringLiteral("forms"))).entryList({QStringLiteral("*.ui")})) {
    all.merge(FormTexts(panel.filePath(QStringLiteral("forms/") + name)));
  }
  for (const QString& name : QDir(panel.filePath(QStringLiteral("src"))).entryList({QStringLiteral("*.cpp")})) {
    all.merge(CodeTexts(panel.filePath(QStringLiteral("src/") + name)));
  }
  // The device page's catalogue: its two contexts. The driver page's: its own
  // contexts and, of the device form's context, the texts the driver page and
  // the sheet title use (none of the form's own).
  const std::set<Text> deviceForm = FormTexts(panel.filePath(QStringLiteral("forms/LHScannerQTModuleConfigPanel.ui")));
  std::set<Text> device;
  std::set<Text> driver;
  for (const Text& text : all) {
    if (text.first == QLatin1String("LHScannerQTModule") || text.first == QLatin1String("LHScannerQTModuleConfigPanel")) {
      device.insert(text);
    }
    if (text.first == QLatin1String("CLHScannerQTModuleBase") || text.first == QLatin1String("DriversConfig") ||
        text.first == QLatin1String("Global") ||
        (text.first == QLatin1String("LHScannerQTModuleConfigPanel") && deviceForm.count(text) == 0)) {
      driver.insert(text);
    }
  }
  ASSERT_GE(device.size(), 30u);  // the scan found the pages' texts at all
  ASSERT_GE(driver.size(), 40u);
  EXPECT_TRUE(device.count({QStringLiteral("LHScannerQTModule"), QStringLiteral("This value cannot be set")}));
  EXPECT_TRUE(driver.count({QStringLiteral("DriversConfig"), QStringLiteral("Emulate WIA 1.0")}));

  for (const char* language : {"cn", "de", "es", "fr", "it", "ko", "pt", "ru", "tr", "tw"}) {
    for (const auto& [prefix, texts] : {std::pair{"scannerzr_", &device}, std::pair{"keldriverconfigui_", &driver}}) {
      const QString file = panel.filePath(QStringLiteral("translations/%1%2.ts").arg(prefix, language));
      const Catalogue catalogue = Load(file);
      for (const Text& text : *texts) {
        const auto found = catalogue.translations.find(text);
        EXPECT_TRUE(found != catalogue.translations.end() && catalogue.unfinished.count(text) == 0)
            << file.toStdString() << ": " << text.first.toStdString() << ": \"" << text.second.toStdString() << "\"";
      }
    }
  }
  // English shows the source texts: its catalogues carry no translations.
  for (const char* prefix : {"scannerzr_", "keldriverconfigui_"}) {
    EXPECT_TRUE(Load(panel.filePath(QStringLiteral("translations/%1en.ts").arg(prefix))).translations.empty());
  }
}

}  // namespace
