/* platform/api/extensions/host/vre.h
 *
 * The call interface of native extensions: the plain C functions through
 * which extension code, linked into the application, reads and makes script
 * values, and the entry points it provides. Every function answers a result
 * code and never lets a script error reach the extension. Handles are the
 * script values themselves; integers, booleans, null and undefined are
 * valid at any time, any other value only during the native call of the
 * context that handed it out. Only the thread that runs the current native
 * call may use the functions, except vreDispatchStatusEvent, which any
 * thread may call.
 */
#ifndef VH_PLATFORM_API_EXTENSIONS_HOST_VRE_H
#define VH_PLATFORM_API_EXTENSIONS_HOST_VRE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* VREObject;
typedef void* VREContext;

typedef enum {
    VRE_OK = 0,
    VRE_NO_SUCH_NAME = 1,
    VRE_INVALID_OBJECT = 2,
    VRE_TYPE_MISMATCH = 3,
    VRE_SCRIPT_ERROR = 4,
    VRE_INVALID_ARGUMENT = 5,
    VRE_READ_ONLY = 6,
    VRE_WRONG_THREAD = 7,
    VRE_ILLEGAL_STATE = 8,
    VRE_INSUFFICIENT_MEMORY = 9
} VREResultCode;
typedef uint32_t VREResult;

/* A native function of a context: the context, its function data, the
 * argument count and the arguments (null when there are none). */
typedef VREObject (*VREFunction)(VREContext ctx, void* functionData, uint32_t argc, VREObject argv[]);

/* One entry of a context initializer's table. */
typedef struct {
    const uint8_t* name;
    void* functionData;
    VREFunction function;
} VRENamedFunction;

typedef void (*VREContextInitializer)(void* extData, const uint8_t* ctxType, VREContext ctx,
    uint32_t* numFunctionsToSet, const VRENamedFunction** functionsToSet);
typedef void (*VREContextFinalizer)(VREContext ctx);
typedef void (*VREInitializer)(
    void** extDataToSet, VREContextInitializer* ctxInitializerToSet, VREContextFinalizer* ctxFinalizerToSet);
typedef void (*VREFinalizer)(void* extData);

/* The entry points the application carries, by name; ended by a null name. */
typedef struct {
    const char* name;
    void (*function)(void);
} VREStaticSymbol;

/* Filled by vreLockByteArray. */
typedef struct {
    uint32_t length;
    uint8_t* bytes;
} VREByteArray;

/* Filled by vreLockBitmapData: 32-bit premultiplied pixels in the surface's
 * own order, rows lineStride32 pixels apart from bits on. */
typedef struct {
    uint32_t width;
    uint32_t height;
    uint32_t hasAlpha;
    uint32_t isPremultiplied;
    uint32_t lineStride32;
    uint32_t reserved;
    uint32_t* bits;
} VREBitmapData;

VREResult vreObjectToInt32(VREObject object, int32_t* value);
VREResult vreObjectToUint32(VREObject object, uint32_t* value);
VREResult vreObjectToDouble(VREObject object, double* value);
VREResult vreObjectToBool(VREObject object, uint32_t* value);
VREResult vreNewInt32(int32_t value, VREObject* object);
VREResult vreNewUint32(uint32_t value, VREObject* object);
VREResult vreNewDouble(double value, VREObject* object);
VREResult vreNewBool(uint32_t value, VREObject* object);
VREResult vreObjectToUTF8(VREObject object, uint32_t* length, const uint8_t** value);
VREResult vreNewUTF8(uint32_t length, const uint8_t* value, VREObject* object);
VREResult vreNewObject(
    const uint8_t* className, uint32_t argc, VREObject argv[], VREObject* object, VREObject* thrownException);
VREResult vreGetProperty(
    VREObject object, const uint8_t* propertyName, VREObject* propertyValue, VREObject* thrownException);
VREResult vreSetProperty(
    VREObject object, const uint8_t* propertyName, VREObject propertyValue, VREObject* thrownException);

VREResult vreGetArrayLength(VREObject arrayOrVector, uint32_t* length);
VREResult vreSetArrayLength(VREObject arrayOrVector, uint32_t length);
VREResult vreGetArrayElement(VREObject arrayOrVector, uint32_t index, VREObject* value);
VREResult vreSetArrayElement(VREObject arrayOrVector, uint32_t index, VREObject value);
VREResult vreLockByteArray(VREObject byteArray, VREByteArray* record);
VREResult vreUnlockByteArray(VREObject byteArray);
VREResult vreLockBitmapData(VREObject bitmapData, VREBitmapData* record);
VREResult vreUnlockBitmapData(VREObject bitmapData);
VREResult vreDispatchStatusEvent(VREContext ctx, const uint8_t* code, const uint8_t* level);

#ifdef __cplusplus
}
#endif

#endif
