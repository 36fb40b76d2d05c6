// Running work on the GTK main thread from any thread.
#pragma once

#include <glib.h>

#include <functional>
#include <future>
#include <thread>

namespace qlet::gtk {

// The thread that runs the GTK main loop; set once before the loop starts.
void set_main_thread();
bool on_main_thread();

// Queues `work` to the main loop (waking it) and returns at once.
void post_to_main(std::function<void()> work);

// Runs `question` on the main thread and returns its answer; inline when
// already there.
template <class F>
auto ask_main(F&& question) -> decltype(question()) {
  using R = decltype(question());
  if (on_main_thread()) return question();
  auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(question));
  auto answer = task->get_future();
  post_to_main([task] { (*task)(); });
  return answer.get();
}

// Carries out `work` on the main thread: inline when already there, queued
// otherwise. For operations whose outcome the caller may drop.
template <class R, class F>
R do_on_main(F&& work, R queued) {
  if (on_main_thread()) return work();
  post_to_main([w = std::forward<F>(work)]() mutable { w(); });
  return queued;
}

}  // namespace qlet::gtk
