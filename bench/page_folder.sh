# Sourced by the page benchmarks. bench_page_folder [FOLDER] sets $folder to FOLDER, or, without
# one, to a page of 14 rankings x 2,000 rows made afresh for the run.
bench_page_folder() {
  folder=${1:-}
  if [[ -z $folder ]]; then
    folder=build/native/bench-page
    rm -rf "$folder"
    build/native/bin/make_ranking_pages --count 2000 "$folder" >/dev/null
    folder=$folder/web
  fi
}
