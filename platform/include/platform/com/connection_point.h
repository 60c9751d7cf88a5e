// Connection-point interfaces: how an object offers its outgoing (event) interfaces to clients.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/types.h"
#include "platform/com/unknown.h"
#include "platform/layer_namespaces.h"

namespace pw::platform::com {

// Declared ahead because IEnumConnectionPoints hands out IConnectionPoint pointers before that
// interface is defined.
struct IConnectionPoint;

// One connection as an enumerator reports it: the sink's IUnknown and the cookie that Unadvise
// takes for it.
struct CONNECTDATA {
  IUnknown* pUnk;
  DWORD dwCookie;
};

struct IEnumConnections : IUnknown {
  // Base names the interface this one extends, which detail::AnswersIid walks so a query for it
  // also matches; IUnknown ends that walk.
  static constexpr IID kIid = GuidLiteral("{B196B287-BAB4-101A-B69C-00AA00341D07}");
  using Base = IUnknown;
  virtual HRESULT Next(ULONG count, CONNECTDATA* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnections** copy) = 0;

 protected:
  // The protected destructor keeps callers from deleting through the interface; objects go away
  // through Release.
  ~IEnumConnections() = default;
};

struct IEnumConnectionPoints : IUnknown {
  static constexpr IID kIid = GuidLiteral("{B196B285-BAB4-101A-B69C-00AA00341D07}");
  using Base = IUnknown;
  virtual HRESULT Next(ULONG count, IConnectionPoint** items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnectionPoints** copy) = 0;

 protected:
  ~IEnumConnectionPoints() = default;
};

// Declared ahead because IConnectionPoint::GetConnectionPointContainer hands one out before it is
// defined.
struct IConnectionPointContainer;

// Each connection point serves one outgoing interface, the one GetConnectionInterface reports and
// FindConnectionPoint is asked for.
struct IConnectionPoint : IUnknown {
  static constexpr IID kIid = GuidLiteral("{B196B286-BAB4-101A-B69C-00AA00341D07}");
  using Base = IUnknown;
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  // CONNECT_E_CANNOTCONNECT when `sink` does not answer the outgoing interface.
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  // CONNECT_E_NOCONNECTION for an unknown cookie.
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;

 protected:
  ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
  static constexpr IID kIid = GuidLiteral("{B196B284-BAB4-101A-B69C-00AA00341D07}");
  using Base = IUnknown;
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  // CONNECT_E_NOCONNECTION when the object has no such outgoing interface.
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

}  // namespace pw::platform::com
