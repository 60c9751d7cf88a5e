// The scripted backend's pages: the images a test hands over, in order.
#pragma once

#include <deque>

#include "page_feed.h"
#include "twainds/script_control.h"

namespace pw::twainds {

// Replays a test's images as a job's pages. images_ holds the whole script and is never consumed.
// pending_ is the current job's queue, which Next drains.
class ScriptedFeed : public PageFeed {
 public:
  explicit ScriptedFeed(std::vector<ScriptImage> images) : images_(std::move(images)) {}
  // Ignores the settings and never fails. Refilling from images_ lets every job replay the script
  // from its first image.
  bool Start(const JobSettings&, std::uint16_t*) override {
    pending_.assign(images_.begin(), images_.end());
    return true;
  }
  // Never blocks and never sets a condition, so an empty queue ends the job as if no fault
  // occurred. Every field is copied before pop_front because image refers to the front element.
  bool Next(SourcePage* page, std::uint16_t*) override {
    if (pending_.empty()) return false;
    const ScriptImage& image = pending_.front();
    page->width = image.width;
    page->length = image.length;
    page->bits_per_pixel = image.bits_per_pixel;
    page->pixel_type = image.pixel_type;
    page->compression = image.compression;
    page->document = image.document;
    page->page = image.page;
    page->side = image.side;
    page->rows = image.rows;
    page->overstate = image.overstate;
    pending_.pop_front();
    return true;
  }
  // Drops only this job's remaining images; the script survives for the next Start.
  void Stop() override { pending_.clear(); }

 private:
  std::vector<ScriptImage> images_;
  std::deque<ScriptImage> pending_;
};

}  // namespace pw::twainds
