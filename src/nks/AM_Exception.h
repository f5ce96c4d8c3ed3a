#pragma once
// The exceptions of the NKS code: AM_Exception, a standard exception that carries its message,
// and one subclass per kind of failure. The code that reads or writes NKS files throws them;
// its callers catch the family (and the standard exceptions, which include the msgpack
// library's errors) and log the message.
//
//   try { file.read(); } catch (const AM_Exception& e) { AM_STD::debugPrintf("%s", e.what()); }
//
// Kinds: ValueTypeException a key used with the wrong type or on the wrong chunk;
// ValueNotSetException a required value missing; IndexOutOfBoundsException a bounded list
// overrun; NotStandardConformException a controller page the NKS browsers refuse;
// FormatException a file that is not, or is a broken, NKS file; NullPointerException no file
// given. Errors of the RIFF library arrive as plain AM_Exception.
//
// Thread: [any].
#include <exception>
#include <string>

class AM_Exception : public std::exception {
 public:
  explicit AM_Exception(std::string message) : mMessage(std::move(message)) {}
  const char* what() const noexcept override { return mMessage.c_str(); }
  const std::string& getMessage() const { return mMessage; }

 private:
  std::string mMessage;
};

#define TRX_NKS_EXCEPTION(Class)            \
  class Class final : public AM_Exception { \
   public:                                  \
    using AM_Exception::AM_Exception;       \
  }

TRX_NKS_EXCEPTION(ValueTypeException);
TRX_NKS_EXCEPTION(ValueNotSetException);
TRX_NKS_EXCEPTION(IndexOutOfBoundsException);
TRX_NKS_EXCEPTION(NotStandardConformException);
TRX_NKS_EXCEPTION(FormatException);
TRX_NKS_EXCEPTION(NullPointerException);

#undef TRX_NKS_EXCEPTION
