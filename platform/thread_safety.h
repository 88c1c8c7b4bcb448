// The marks of clang's thread-safety analysis (-Wthread-safety): what a
// mutex guards, what a function requires held, what it takes or gives
// back. Under another compiler they expand to nothing, so that code reads
// the same everywhere and only clang checks it.
//
// A member marked CALDER_GUARDED_BY(m) may be read or written only while
// `m` is held; a function marked CALDER_REQUIRES(m) is called with `m`
// held. Only a type marked CALDER_CAPABILITY counts as a mutex
// (Synchronization::AnnotatedMutex); a lock taken through an unmarked type
// (std::lock_guard of a SystemMutex) is invisible to the analysis.
#pragma once

#if defined(__clang__)
#define CALDER_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define CALDER_THREAD_ANNOTATION(x)
#endif

#define CALDER_CAPABILITY(name) CALDER_THREAD_ANNOTATION(capability(name))
#define CALDER_SCOPED_CAPABILITY CALDER_THREAD_ANNOTATION(scoped_lockable)
#define CALDER_GUARDED_BY(m) CALDER_THREAD_ANNOTATION(guarded_by(m))
#define CALDER_PT_GUARDED_BY(m) CALDER_THREAD_ANNOTATION(pt_guarded_by(m))
#define CALDER_REQUIRES(...) CALDER_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define CALDER_ACQUIRE(...) CALDER_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define CALDER_RELEASE(...) CALDER_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define CALDER_TRY_ACQUIRE(...) CALDER_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define CALDER_EXCLUDES(...) CALDER_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define CALDER_RETURN_CAPABILITY(m) CALDER_THREAD_ANNOTATION(lock_returned(m))
// For a function whose locking the analysis cannot follow (a lock taken in
// one call and released in another); say why beside it.
#define CALDER_NO_THREAD_SAFETY_ANALYSIS CALDER_THREAD_ANNOTATION(no_thread_safety_analysis)
