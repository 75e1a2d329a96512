// Simple MAPI as the system calls it: the message records and MAPISendMail.
#pragma once

#include <cstdint>

#include "platform/types.h"

using LHANDLE = std::uintptr_t;
using FLAGS = ULONG;

// One recipient or originator. The record holds raw char pointers and has no destructor, so the
// caller keeps the name and address text alive while the record is in use.
struct MapiRecipDesc {
  ULONG ulReserved = 0;
  ULONG ulRecipClass = 0;
  char* lpszName = nullptr;
  char* lpszAddress = nullptr;
  ULONG ulEIDSize = 0;
  void* lpEntryID = nullptr;
};

// One attachment for lpFiles; lpszPathName names the file to send.
struct MapiFileDesc {
  ULONG ulReserved = 0;
  ULONG flFlags = 0;
  ULONG nPosition = 0;
  char* lpszPathName = nullptr;
  char* lpszFileName = nullptr;  // the name the recipient sees; null: the path's own
  void* lpFileType = nullptr;
};

// nRecipCount and nFileCount give the lengths of the arrays that lpRecips and lpFiles point to, so
// each count must match its array.
struct MapiMessage {
  ULONG ulReserved = 0;
  char* lpszSubject = nullptr;
  char* lpszNoteText = nullptr;
  char* lpszMessageType = nullptr;
  char* lpszDateReceived = nullptr;
  char* lpszConversationID = nullptr;
  FLAGS flFlags = 0;
  MapiRecipDesc* lpOriginator = nullptr;
  ULONG nRecipCount = 0;
  MapiRecipDesc* lpRecips = nullptr;
  ULONG nFileCount = 0;
  MapiFileDesc* lpFiles = nullptr;
};

// Recipient class for ulRecipClass.
inline constexpr ULONG MAPI_TO = 1;
// Bits for MapiFileDesc::flFlags.
inline constexpr ULONG MAPI_OLE = 0x1, MAPI_OLE_STATIC = 0x2;
// Bits for the flags argument of LPMAPISENDMAIL; being distinct bits, they combine with |.
inline constexpr FLAGS MAPI_LOGON_UI = 0x1, MAPI_DIALOG = 0x8;

// Answers of LPMAPISENDMAIL; SUCCESS_SUCCESS (0) is the only success code.
inline constexpr ULONG SUCCESS_SUCCESS = 0, MAPI_USER_ABORT = 1, MAPI_E_FAILURE = 2,
                       MAPI_E_INSUFFICIENT_MEMORY = 5, MAPI_E_ATTACHMENT_NOT_FOUND = 11,
                       MAPI_E_ATTACHMENT_OPEN_FAILURE = 12, MAPI_E_UNKNOWN_RECIPIENT = 14,
                       MAPI_E_BAD_RECIPTYPE = 15, MAPI_E_INVALID_MESSAGE = 17;

// The entry point a mail library exports as "MAPISendMail".
using LPMAPISENDMAIL = ULONG (*)(LHANDLE session, std::uintptr_t uiParam, MapiMessage* message,
                                 FLAGS flags, ULONG reserved);
