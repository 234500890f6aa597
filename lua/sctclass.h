#pragma once
// Classes of the object-script states: Lua tables that stand for a kind of program object.
// A class is a global table carrying the class's Lua tag, with the raw fields _generated_,
// _name_, _get_ and _set_ (field name -> getter or setter), _base_ (the base class) and,
// when a script sets them, _getarray_ and _setarray_ for number keys. ClassTable maps each
// class tag to its class. An instance is a table carrying the class's tag whose one raw field
// _ptr_ holds the program object as a userdata of the class's tag (or of a subclass's).
//
// Reading and writing an instance's fields goes through the "gettable" and "settable" tag
// methods, which walk the class and its bases. Scripts can build tables and give them a class
// tag, and can move the functions of one class into another; so before a getter or setter of
// the program sees an instance, its table and its _ptr_ are checked against the classes the
// program registered (not against the script-visible tables), and a forged instance is a Lua
// error of the running script. The host never dereferences what a script made up.

#include "lua.h"

/// Creates the class name with the Lua tag tag (a tag of the current state) and the base class
/// named baseName (null or empty: none), which must exist already.
void sctCreateClass(const char* name, const char* baseName, int tag);
/// Adds the field fieldName to the class className with a getter and a setter (either may be
/// null). Fatal when a name is missing or className is no class.
void sctCreateClassVar(const char* fieldName, const char* className, lua_CFunction getter, lua_CFunction setter);
/// Pushes a new instance of the class of tag for object.
void sctPutClass(void* object, int tag);
/// The object of the instance at the argument index of the current state; a Lua error (never a
/// wrong object) when it is no instance of a class or its _ptr_ belongs to an unrelated class.
void* sctGetClass(unsigned int index);
/// The object of the instance at the argument index of the current state when it is an
/// instance of the class of classTag or of a subclass; null (no error) otherwise.
void* sctFindClass(unsigned int index, int classTag);
/// True when the argument at index is a table.
bool sctIsClass(unsigned int index);
/// True when there is no argument at index.
bool sctIsNoParam(unsigned int index);

/// The "gettable" tag method of every class tag.
int sctClassGetTable(lua_State* L);
/// The "settable" tag method of every class tag.
int sctClassSetTable(lua_State* L);
/// Pushes the value of the key at keyIndex read from the instance at instanceIndex, walking
/// from the class at classIndex through its bases; nil when no class answers.
void sctGenericGetTable(int instanceIndex, int classIndex, int keyIndex);
/// Assigns the value at valueIndex to the key at keyIndex of the instance, walking from the
/// class at classIndex; ignored when no class answers.
void sctGenericSetTable(int instanceIndex, int classIndex, int keyIndex, int valueIndex);
