# Shared by scripts/soak and scripts/restarts (sourced, not run): an X server, the feed
# replay and a program folder whose "Tavrio.ini" points the feed at the replay and every
# other service at a closed loopback port. The caller defines the array PIDS and kills
# what is in it when it ends.

# Exports DISPLAY: the caller's, or a new Xvfb's.
start_display() {
  local work=$1
  unset QT_QPA_PLATFORM
  if [ -n "${DISPLAY:-}" ]; then
    return
  fi
  # -displayfd picks a free display number and writes it once the server is ready.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  PIDS+=($!)
  for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
}

# Starts the replay of the bundled scenario with extra switches; sets REPLAY_PORT and
# REPLAY_PID. Every request is logged to $work/requests.log.
start_replay() {
  local build=$1 work=$2
  shift 2
  "$build/tools/feed-replay/feed-replay" tools/feed-replay/scenario --port 0 \
    --log "$work/requests.log" "$@" >"$work/replay.txt" 2>&1 &
  REPLAY_PID=$!
  PIDS+=("$REPLAY_PID")
  REPLAY_PORT=""
  for _ in $(seq 1 50); do
    REPLAY_PORT=$(grep -o '127\.0\.0\.1:[0-9]*' "$work/replay.txt" 2>/dev/null | head -n1 | cut -d: -f2 || true)
    [ -n "$REPLAY_PORT" ] && break
    sleep 0.1
  done
  [ -n "$REPLAY_PORT" ] || { echo "The replay server did not start:" >&2; cat "$work/replay.txt" >&2; exit 1; }
}

# A folder with the release program and its settings file.
prepare_program() {
  local build=$1 folder=$2 port=$3
  local closed=http://127.0.0.1:9
  mkdir -p "$folder"
  cp "$build/tavrio" "$folder/tavrio"
  {
    printf '[NetAccess]\r\nYahooURL=http://127.0.0.1:%s/RealTimeData/(date)/(datetime).json\r\n' "$port"
    printf 'NTPServerURL=127.0.0.1\r\nNTPPort=9\r\n'
    printf '[EEW]\r\nAddToLog=1\r\nScreenshot=1\r\n'
    # Home in Sendai, 103 km from the scenario's epicentre: the countdown runs to the end.
    printf '[UserLocation]\r\nLongitude=140.8694\r\nLatitude=38.2682\r\n'
    printf '[Yahoo]\r\nMapUrl=%s/trench_sea_map.png\r\nSiteListUrl=%s/SiteList/sitelist.json\r\n' "$closed" "$closed"
    printf 'ShindoColorUrl=%s/kyoshin.css\r\n' "$closed"
    printf '[Notification]\r\nSendUrl=%s/fcm/send\r\n' "$closed"
    printf '[VolCam]\r\nMainURL=%s/volcam.php\r\nImageURL=%s/\r\nVolInfoUrl=%s/activity_info/\r\n' \
      "$closed" "$closed" "$closed"
    printf '[Endpoints]\r\n'
    for key in JmaQuake JmaVolcano JShis ReleasePage MapTiles MapAddressSearch \
        MapReverseGeocoder FcmV1Send; do
      printf '%s=%s/\r\n' "$key" "$closed"
    done
  } >"$folder/Tavrio.ini"
}
