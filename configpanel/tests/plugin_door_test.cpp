// The plug-in door of libPW5150ZR.so through QPluginLoader, and its property-page exports through dlsym.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonObject>
#include <QPluginLoader>
#include <cstdlib>
#include <memory>

#include "configpanel/property_pages.h"
#include "host_interfaces.h"

namespace {

TEST(PluginDoor, MetadataAndOneGuardedModuleObject) {
  // This test does not use the fixture, so it selects the offscreen platform itself before its
  // QApplication exists.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char arg0[] = "plugin_door_test";
  char* argv[] = {arg0, nullptr};
  QApplication app(argc, argv);

  QPluginLoader loader(QStringLiteral(PW5150ZR_PATH));
  // metaData reads the plug-in's embedded JSON without loading the library or creating the module
  // object.
  const QJsonObject meta = loader.metaData();
  EXPECT_EQ(meta.value("IID").toString(), QStringLiteral("Quillon_Pagewell_5150_Qt5Interface"));
  EXPECT_EQ(meta.value("className").toString(), QStringLiteral("LHScannerQTModule"));
  // moc leaves an empty metadata object out; readers see the same empty object.
  EXPECT_TRUE(meta.value("MetaData").toObject().isEmpty());

  // instance() loads the library and creates the root object. The second call must return the same
  // pointer, so the loader keeps a single module object.
  QObject* module = loader.instance();
  ASSERT_NE(module, nullptr) << loader.errorString().toStdString();
  EXPECT_EQ(loader.instance(), module);
  // Each qobject_cast succeeds only for an interface the plug-in declares to Qt. All four must
  // resolve on the one object.
  auto* base = qobject_cast<ILumModuleBase*>(module);
  auto* scanner = qobject_cast<ILumModuleScanner*>(module);
  auto* cfg = qobject_cast<ILumModuleCfgPanel*>(module);
  auto* doc = qobject_cast<ILumModuleDocPanel*>(module);
  ASSERT_TRUE(base && scanner && cfg && doc);
  EXPECT_EQ(base->getModelName(), QStringLiteral("PW5150"));
  EXPECT_EQ(base->getModuleType(), 1);
  EXPECT_EQ(scanner->getScannerName(), QString::fromUtf8("Quillon\u00ae Pagewell\u00ae 5150"));
  EXPECT_EQ(scanner->getFontFileName(), QStringLiteral("QuillonSans-Bold.ttf"));
  // The style sheet's layout is checked by its indentation: 30 spaces before background-color, and
  // the closing brace after 28 spaces.
  EXPECT_TRUE(scanner->getStyleSheet().contains(QString(30, ' ') + "background-color:"));
  EXPECT_TRUE(scanner->getStyleSheet().endsWith(QString(28, ' ') + "}"));
  EXPECT_EQ(cfg->getCfgPanelTabName(0), QStringLiteral("&PW5150"));
  EXPECT_NE(cfg->getCfgPanelUI(0), nullptr);
  EXPECT_EQ(doc->getDocPanelUI(0), nullptr);
  const std::unique_ptr<QPixmap> picture(base->getImage(0));
  EXPECT_FALSE(picture->isNull());
  // An unknown index still returns an owned pixmap, but a null one, so the result is dereferenced
  // without a null check.
  const std::unique_ptr<QPixmap> missing(base->getImage(7));
  EXPECT_TRUE(missing->isNull());

  // With RTLD_NOLOAD, dlopen returns a handle only because QPluginLoader already loaded the
  // library. dlclose below drops just this extra reference.
  void* library = dlopen(PW5150ZR_PATH, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  auto count = reinterpret_cast<pw::configpanel::GetHWPPCountFn>(dlsym(library, pw::configpanel::kGetHWPPCount));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count(), 2);
  for (const char* name : {pw::configpanel::kGetHWPPName, pw::configpanel::kCreateHWPropPage,
                           pw::configpanel::kDestroyHWPropPage, pw::configpanel::kApplyChanges}) {
    EXPECT_NE(dlsym(library, name), nullptr) << name;
  }
  dlclose(library);
  // The module is deleted after dlclose. The loader's own reference keeps the library mapped while
  // its destructor runs.
  delete module;
}

}  // namespace
