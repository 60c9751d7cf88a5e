// The host module interfaces a plug-in host reaches by Qt interface cast.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace pw::platform::com {
struct IDispatch;
}

// Identity and lifecycle calls a host makes on a module; with Q_DECLARE_INTERFACE below, the host
// reaches them from a plain QObject through qobject_cast.
class ILumModuleBase {
 public:
  virtual ~ILumModuleBase() = default;
  virtual void setGuid(QString& guid) = 0;
  virtual void setModule_Instance(pw::com::IDispatch* dispatch) = 0;
  virtual int getModuleType() = 0;
  virtual QStringList getModelList() = 0;
  virtual const QString& getModelName() = 0;
  // Returns a pixmap chosen by kind; the module base allocates a new one on each call, so the
  // caller deletes it.
  virtual QPixmap* getImage(unsigned kind) = 0;
  virtual bool isModuleEnabled() = 0;
  virtual void notifyChanged() = 0;
  virtual void moduleSettingsHaveChanged(QObject* module) = 0;
  virtual void invokeGlobalHelpTopic(QString& topic, QString& docset) = 0;
};

// Presentation data a host takes from a scanner module: its name, style sheet and font file, plus
// a string-mapping hook.
class ILumModuleScanner {
 public:
  virtual ~ILumModuleScanner() = default;
  virtual const QString& getScannerName() = 0;
  virtual const QString& getStyleSheet() = 0;
  virtual const QString& getFontFileName() = 0;
  virtual QString mapString(QString text) = 0;
  virtual void setStringValue(QString text) = 0;
  virtual void* getScannerObject() = 0;
};

class ILumModuleDocPanel {
 public:
  virtual ~ILumModuleDocPanel() = default;
  // Panels are asked for by tab index n, each for a widget and the matching tab name.
  virtual QWidget* getDocPanelUI(unsigned n) = 0;
  virtual const QString& getDocPanelTabName(unsigned n) = 0;
};

class ILumModuleCfgPanel {
 public:
  virtual ~ILumModuleCfgPanel() = default;
  virtual QWidget* getCfgPanelUI(unsigned n) = 0;
  virtual const QString& getCfgPanelTabName(unsigned n) = 0;
};

// qobject_cast matches these strings exactly, including the part after the slash, so a module
// declared with a different string is not found.
#define ILumModuleBase_iid "com.lumora.QtPoC.ILumModule/1.1"
#define ILumModuleScanner_iid "com.lumora.QtPoC.ILumModuleScanner/1.2"
#define ILumModuleDocPanel_iid "com.lumora.QtPoC.ILumModuleDocPanel/1.1"
#define ILumModuleCfgPanel_iid "com.lumora.QtPoC.ILumModuleCfgPanel/1.1"

Q_DECLARE_INTERFACE(ILumModuleBase, ILumModuleBase_iid)
Q_DECLARE_INTERFACE(ILumModuleScanner, ILumModuleScanner_iid)
Q_DECLARE_INTERFACE(ILumModuleDocPanel, ILumModuleDocPanel_iid)
Q_DECLARE_INTERFACE(ILumModuleCfgPanel, ILumModuleCfgPanel_iid)
