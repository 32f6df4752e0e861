// The nine JNI functions the Java classes bind by name.
#pragma once

#include <jni.h>

extern "C" {

// com.vellicor.vlx.tallomar.cISFStore
JNIEXPORT jlong JNICALL Java_com_vellicor_vlx_tallomar_cISFStore_GetISFStore(JNIEnv* env, jobject self);
// cISFStore finishes a file that is still open before it empties the new one, so both may be the
// same path. A path that cannot be opened or is not a regular file leaves the current file open.
JNIEXPORT jint JNICALL Java_com_vellicor_vlx_tallomar_cISFStore_OpenNewFileStore(JNIEnv* env, jobject self,
                                                                                jlong handle, jstring path);
// With no file open, the store drops a valid item and still returns kISFOk.
JNIEXPORT jint JNICALL Java_com_vellicor_vlx_tallomar_cISFStore_WriteItem(JNIEnv* env, jobject self, jlong handle,
                                                                         jbyteArray item);
// Item times need not ascend: one earlier than its index block's base time is stored whole in 8
// bytes, not as a delta.
JNIEXPORT jint JNICALL Java_com_vellicor_vlx_tallomar_cISFStore_WriteItemWithTS(JNIEnv* env, jobject self,
                                                                               jlong handle, jbyteArray item);
// Closing writes the held responses again, then the block table and trailer; with no file open it
// returns kISFOk.
JNIEXPORT jint JNICALL Java_com_vellicor_vlx_tallomar_cISFStore_CloseFileStore(JNIEnv* env, jobject self,
                                                                              jlong handle);
JNIEXPORT jint JNICALL Java_com_vellicor_vlx_tallomar_cISFStore_GeneratePCAP(JNIEnv* env, jobject self,
                                                                            jstring path);
// The destructor of cISFStore also finishes an open file but drops the result, so a caller that
// needs it must call CloseFileStore first.
JNIEXPORT void JNICALL Java_com_vellicor_vlx_tallomar_cISFStore_DeleteISFStore(JNIEnv* env, jobject self,
                                                                              jlong handle);

// com.vellicor.vlx.tallomar.cVMDLFile
JNIEXPORT jbyteArray JNICALL Java_com_vellicor_vlx_tallomar_cVMDLFile_HDLCEncode(JNIEnv* env, jobject self,
                                                                                jbyteArray payload);
JNIEXPORT jbyteArray JNICALL Java_com_vellicor_vlx_tallomar_cVMDLFile_GetVerInfo(JNIEnv* env, jobject self,
                                                                                jbyteArray stamp);

} // extern "C"
