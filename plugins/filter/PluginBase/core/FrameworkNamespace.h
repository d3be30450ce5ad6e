// Namespace of one build of the plug-in framework.
//
// Every filter product compiles the framework again. Zephyra and Kestrix wrap
// it in a namespace of their own (set by the build as TARVELLO_NAMESPACE);
// Lustrova builds it without one. Framework files open and close their scope
// with these macros and refer to the namespace as TARVELLO_NS.
#pragma once

#ifdef TARVELLO_NAMESPACE
#define TARVELLO_NS TARVELLO_NAMESPACE
#define TARVELLO_NS_BEGIN namespace TARVELLO_NAMESPACE {
#define TARVELLO_NS_END }
#define TARVELLO_USING_NS using namespace TARVELLO_NAMESPACE;
#else
#define TARVELLO_NS
#define TARVELLO_NS_BEGIN
#define TARVELLO_NS_END
#define TARVELLO_USING_NS
#endif

#ifndef TARVELLO_CLASS_PREFIX
#define TARVELLO_CLASS_PREFIX ""
#endif
