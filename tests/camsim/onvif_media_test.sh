#!/usr/bin/env bash
# The simulator's ONVIF streams, pictures and settings as tools nobody here
# wrote see them: ffprobe plays each profile over RTSP (TCP interleaved and
# UDP) with the camera's login and reports the codec, size and rate its
# encoder configuration says; the npm package onvif reads profiles, stream
# and snapshot addresses and imaging settings over Media2 and over Media,
# changes the main stream's resolution and rate (the next ffprobe sees them)
# and is refused a resolution the camera does not offer; a brightness change
# brightens a stream that is playing, as ffmpeg measures it; the snapshot is
# a JPEG behind HTTP Digest; a wrong password gets no stream; the streams
# follow a camera through a reboot (by onvif-util) and onto a new address.
# usage: onvif_media_test.sh CAMLAB VTCAMSIM WORKDIR
set -euo pipefail
camlab=${1:?usage: onvif_media_test.sh CAMLAB VTCAMSIM WORKDIR}
vtcamsim=${2:?}
work=${3:?}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/onvif-clients/lab.sh"
command -v ffprobe >/dev/null && command -v ffmpeg >/dev/null || fail "ffprobe and ffmpeg are missing (Debian ffmpeg)"
onvif_lab_prepare "$work"

site=$work/site.json
cat >"$site" <<'JSON'
{"cameras": [
  {"index": 0, "name": "Family one"},
  {"index": 1, "protocol": "onvif", "maker": "Acme Optics", "model": "AX-200", "version": "2.1.0", "name": "Gate"},
  {"index": 2, "protocol": "onvif", "maker": "Borealis", "model": "BV-9", "version": "5.0.1", "name": "Dome",
   "media2": false, "imagingRange": [-50, 50], "rtspPort": 8554, "rebootMs": 3000,
   "acceptReusedNonce": true}
]}
JSON
onvif_lab_start "$camlab" "$vtcamsim" "$site" 3

# "codec,width,height,rate" of a stream as ffprobe plays it.
probe() {
    ws timeout 20 ffprobe -v error "$@" -select_streams v:0 -show_entries stream=codec_name,width,height,r_frame_rate \
        -of csv=p=0 2>&1
}
expect_probe() {
    local wanted=$1 got
    shift
    got=$(probe "$@") || true
    [[ $got == "$wanted" ]] || fail "ffprobe $* reported '$got', not '$wanted'"
}
media() {
    ws node "$here/onvif-clients/node-onvif-media.js" "$@" || fail "npm onvif media on $1"
}
row() {
    ws curl -sf "http://$1/" | grep -F "<tr><th>$2</th>" || true
}

# The streams as configured at start, over TCP and over UDP, on the default and a site-given port.
expect_probe "h264,1920,1080,25/1" -rtsp_transport tcp rtsp://admin:qr7319@192.168.5.101:554/profile_1
expect_probe "h264,640,480,15/1" -rtsp_transport udp rtsp://admin:qr7319@192.168.5.101:554/profile_2
expect_probe "h264,640,480,15/1" -rtsp_transport tcp rtsp://admin:qr7319@192.168.5.102:8554/profile_2
out=$(probe -rtsp_transport tcp rtsp://admin:wrong@192.168.5.101:554/profile_1) &&
    fail "a wrong password got a stream: $out"
grep -q "401" <<<"$out" || fail "a wrong password was not refused with 401: $out"
out=$(probe -rtsp_transport tcp rtsp://admin:qr7319@192.168.5.100:554/profile_1) &&
    fail "a family camera served ONVIF's RTSP: $out"

# Over Media2: what the package reads, a new main stream, a refused one.
result=$(media 192.168.5.101 80 admin qr7319 1280 720 20)
echo "192.168.5.101: $result"
[[ $(jq -r '.media2' <<<"$result") == true ]] || fail "the package did not use Media2: $result"
[[ $(jq -r '[.profiles[].token] | join(",")' <<<"$result") == profile_1,profile_2 ]] || fail "profiles: $result"
[[ $(jq -r '.profiles[0].encoder | "\(.encoding) \(.width)x\(.height) \(.fps) \(.kbps)"' <<<"$result") == \
    "H264 1920x1080 25 4096" ]] || fail "the main encoder at start: $result"
[[ $(jq -r '.streamUri' <<<"$result") == rtsp://192.168.5.101:554/profile_1 ]] || fail "stream URI: $result"
[[ $(jq -r '.subStreamUri' <<<"$result") == rtsp://192.168.5.101:554/profile_2 ]] || fail "sub stream URI: $result"
[[ $(jq -r '.snapshotUri' <<<"$result") == "http://192.168.5.101:80/onvif/snapshot?profile=profile_1" ]] ||
    fail "snapshot URI: $result"
[[ $(jq -r '"\(.brightness) \(.irCutFilter)"' <<<"$result") == "50 AUTO" ]] || fail "imaging settings: $result"
[[ $(jq -r '.after[0] | "\(.width)x\(.height) \(.fps) \(.kbps)"' <<<"$result") == "1280x720 20 2048" ]] ||
    fail "the new main encoder was not read back: $result"
[[ $(jq -r '.refused' <<<"$result") != null ]] || fail "999x333 was taken: $result"
row 192.168.5.101 "Video profile_1" | grep -qF "H264 1280x720 20 fps 2048 kbit/s CBR GOV 30" ||
    fail "the status page does not show the new main encoder"
expect_probe "h264,1280,720,20/1" -rtsp_transport tcp rtsp://admin:qr7319@192.168.5.101:554/profile_1

# Over Media on a camera without Media2, whose imaging range is -50 to 50.
result=$(media 192.168.5.102 80 admin qr7319 704 576 10)
echo "192.168.5.102: $result"
[[ $(jq -r '"\(.media2) \(.brightness) \(.streamUri)"' <<<"$result") == "false 0 rtsp://192.168.5.102:8554/profile_1" ]] ||
    fail "Media or the imaging range: $result"
[[ $(jq -r '.after[0] | "\(.width)x\(.height) \(.fps)"' <<<"$result") == "704x576 10" ]] || fail "Media's change: $result"
[[ $(jq -r '.refused' <<<"$result") != null ]] || fail "999x333 was taken over Media: $result"
expect_probe "h264,704,576,10/1" rtsp://admin:qr7319@192.168.5.102:8554/profile_1

# The snapshot: HTTP Digest, a JPEG at the main stream's new size.
snapshot="http://192.168.5.101/onvif/snapshot?profile=profile_1"
code=$(ws curl -s -o /dev/null -w "%{http_code}" "$snapshot")
[[ $code == 401 ]] || fail "a snapshot without login answered $code"
ws curl -sf --digest -u admin:qr7319 -o "$work/snapshot.jpg" "$snapshot" || fail "no snapshot with the login"
[[ $(ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 "$work/snapshot.jpg") == mjpeg,1280,720 ]] ||
    fail "the snapshot is no 1280x720 JPEG"

# A brightness change reaches a stream that plays, and the title OSD moves and changes.
ws timeout 30 ffmpeg -nostdin -v error -rtsp_transport tcp -i rtsp://admin:qr7319@192.168.5.101:554/profile_2 -t 6 \
    -vf "signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-" -f null - >"$work/yavg.txt" 2>"$work/ffmpeg.err" &
player=$!
sleep 3
result=$(ws node "$here/onvif-clients/node-onvif-picture.js" 192.168.5.101 80 admin qr7319 95 "Lobby east") ||
    fail "npm onvif imaging and OSD: $result"
echo "picture: $result"
wait "$player" || fail "ffmpeg did not play the stream: $(cat "$work/ffmpeg.err")"
[[ $(jq -r '.brightness' <<<"$result") == 95 ]] || fail "the brightness was not read back: $result"
[[ $(jq -r '.osds[] | select(.type == "Plain") | "\(.text) \(.position)"' <<<"$result") == "Lobby east LowerLeft" ]] ||
    fail "the title OSD was not read back: $result"
row 192.168.5.101 "OSD osd_1" | grep -qF "title Lobby east LowerLeft" || fail "the status page does not show the title"
mapfile -t luma < <(sed -n 's/.*YAVG=//p' "$work/yavg.txt")
(( ${#luma[@]} >= 60 )) || fail "ffmpeg decoded only ${#luma[@]} pictures in 6 seconds"
awk -v first="${luma[0]}" -v last="${luma[-1]}" 'BEGIN { exit !(last > first + 40) }' ||
    fail "the picture did not brighten while playing: ${luma[0]} -> ${luma[-1]}"
# The streams go down with a reboot and come back with the camera, and move with its address.
streams_at() {
    for _ in $(seq 1 40); do
        [[ $(probe -rtsp_transport tcp "rtsp://admin:qr7319@$1/profile_2") == h264,640,480,15/1 ]] && return 0
        sleep 0.25
    done
    return 1
}
out=$(printf 'reboot\nyes\nquit\n' | ws timeout 30 onvif-util -u admin -p qr7319 192.168.5.102 2>&1) ||
    fail "onvif-util reboot: $out"
grep -q "cancelled\|ERROR" <<<"$out" && fail "onvif-util did not reboot: $out"
sleep 0.5
out=$(probe -rtsp_transport tcp rtsp://admin:qr7319@192.168.5.102:8554/profile_2) &&
    fail "a rebooting camera streamed: $out"
streams_at 192.168.5.102:8554 || fail "no stream after the reboot"
ws node "$here/onvif-clients/node-onvif-move.js" 192.168.5.101 80 admin qr7319 192.168.5.150 ||
    fail "npm onvif could not move the camera"
streams_at 192.168.5.150:554 || fail "no stream on the camera's new address"
out=$(probe -rtsp_transport tcp rtsp://admin:qr7319@192.168.5.101:554/profile_2) &&
    fail "the old address still streams: $out"
echo "onvif media: all checks passed"
