#!/usr/bin/env bash
# Throw-away database servers for the tests: one PostgreSQL server and three PgBouncer instances (session
# pooling) in front of it, all on free loopback ports, living in one state folder.
#
#   scripts/servers.sh start STATE     starts them; STATE/env then holds the exports the tests need
#   scripts/servers.sh stop STATE      stops everything started in STATE and removes the folder
#   scripts/servers.sh pooler STATE stop|start|status N   stops, starts or asks after pooler N (1 to 3)
#
# Nothing is installed here (scripts/deps.sh --test does that). PostgreSQL refuses to run as root, so as root
# the servers run as the system user "kdxtest" (created when missing); otherwise as the calling user. The
# account's password is made up at start and kept only in the state folder.
set -euo pipefail

kPoolers=3
kDatabase=kdxtest
kAccount=kdxapp
kRunUser=kdxtest

die() { echo "servers.sh: $*" >&2; exit 1; }

pg_bindir() {
  local d
  d=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  [[ -n "$d" && -x "$d/initdb" ]] || d=$(dirname "$(command -v initdb 2>/dev/null || echo /nonexistent/initdb)")
  [[ -x "$d/initdb" && -x "$d/pg_ctl" ]] || die "PostgreSQL server programs not found (scripts/deps.sh --test installs them)"
  echo "$d"
}

# Runs a command as the servers' user.
as_server() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u "$kRunUser" -- "$@"
  else
    "$@"
  fi
}

# A loopback port nobody listens on right now, below the system's range of ephemeral ports: a pooler the tests
# stop and start again must find its port free, and a client's outgoing connection could take one from that range.
free_port() {
  local port tries=0 low=32768 high span
  read -r low high </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
  (( low > 11024 )) || die "the ephemeral port range starts too low for the test servers ($low)"
  span=$(( low - 10000 ))
  while (( tries++ < 200 )); do
    port=$(( 10000 + RANDOM % span ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  die "no free loopback port"
}

wait_port() {   # port, seconds
  local i
  for (( i = 0; i < $2 * 10; i++ )); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# A process that ended but was not yet reaped (a container without an init) counts as gone.
alive() {
  kill -0 "$1" 2>/dev/null && ! grep -qs "^State:[[:space:]]*Z" "/proc/$1/status"
}

pooler_pid() {  # state, n
  local f="$1/pgbouncer$2/pgbouncer.pid"
  [[ -s "$f" ]] && alive "$(cat "$f")" && cat "$f"
}

pooler_start() {  # state, n
  local state=$1 n=$2 port
  pooler_pid "$state" "$n" >/dev/null && return 0
  port=$(cat "$state/pgbouncer$n/port")
  as_server pgbouncer -q -d "$state/pgbouncer$n/pgbouncer.ini" || die "pooler $n did not start"
  wait_port "$port" 10 || die "pooler $n does not listen on port $port"
}

pooler_stop() {  # state, n
  local state=$1 n=$2 pid i
  pid=$(pooler_pid "$state" "$n") || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for (( i = 0; i < 100; i++ )); do
    alive "$pid" || break
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null || true
  rm -f "$state/pgbouncer$n/pgbouncer.pid"
}

start() {
  local state=$1 bindir pgport password n port tries
  [[ -e "$state" && -n "$(ls -A "$state" 2>/dev/null)" ]] && die "$state is not empty"
  command -v pgbouncer >/dev/null || die "pgbouncer not found (scripts/deps.sh --test installs it)"
  bindir=$(pg_bindir)
  if [[ $(id -u) -eq 0 ]] && ! id -u "$kRunUser" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$kRunUser"
  fi
  mkdir -p "$state"
  chmod 755 "$state"
  mkdir -m 700 "$state/pgdata" "$state/pgsock" "$state/pglog"
  [[ $(id -u) -eq 0 ]] && chown "$kRunUser" "$state/pgdata" "$state/pgsock" "$state/pglog"
  password=$(head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n')

  as_server "$bindir/initdb" -D "$state/pgdata" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 >"$state/initdb.log" 2>&1 || { cat "$state/initdb.log" >&2; die "initdb failed"; }

  # A port taken between the probe and the bind (other test runs share the machine) is retried with another.
  for (( tries = 0; tries < 5; tries++ )); do
    pgport=$(free_port)
    if as_server "$bindir/pg_ctl" -D "$state/pgdata" -l "$state/pglog/postgres.log" -w -t 30 start -o \
        "-c listen_addresses=127.0.0.1 -c port=$pgport -c unix_socket_directories=$state/pgsock \
         -c cluster_name=kdxtest-pg -c fsync=off -c synchronous_commit=off -c full_page_writes=off \
         -c max_connections=200" >/dev/null; then
      break
    fi
    pgport=
  done
  [[ -n "$pgport" ]] || { cat "$state/pglog/postgres.log" >&2 || true; die "PostgreSQL did not start"; }
  echo "$pgport" >"$state/pgport"

  as_server "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$state/pgsock" -p "$pgport" -U postgres -d postgres \
    -v account="$kAccount" -v password="$password" -v database="$kDatabase" >/dev/null <<'SQL' || die "creating the test database failed"
CREATE ROLE :"account" LOGIN PASSWORD :'password';
CREATE DATABASE :"database" OWNER :"account" ENCODING 'UTF8' TEMPLATE template0;
\connect :"database"
CREATE SCHEMA kdx AUTHORIZATION :"account";
ALTER ROLE :"account" SET search_path = kdx, public;
SQL

  for (( n = 1; n <= kPoolers; n++ )); do
    mkdir -m 700 "$state/pgbouncer$n"
    printf '"%s" "%s"\n' "$kAccount" "$password" >"$state/pgbouncer$n/userlist.txt"
    chmod 600 "$state/pgbouncer$n/userlist.txt"
    [[ $(id -u) -eq 0 ]] && chown -R "$kRunUser" "$state/pgbouncer$n"
    for (( tries = 0; tries < 5; tries++ )); do
      port=$(free_port)
      echo "$port" >"$state/pgbouncer$n/port"
      cat >"$state/pgbouncer$n/pgbouncer.ini" <<INI
[databases]
$kDatabase = host=127.0.0.1 port=$pgport dbname=$kDatabase
[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $port
unix_socket_dir =
auth_type = scram-sha-256
auth_file = $state/pgbouncer$n/userlist.txt
pool_mode = session
max_client_conn = 200
default_pool_size = 50
server_reset_query = DISCARD ALL
ignore_startup_parameters = extra_float_digits
pidfile = $state/pgbouncer$n/pgbouncer.pid
logfile = $state/pgbouncer$n/pgbouncer.log
INI
      if ( pooler_start "$state" "$n" ) 2>/dev/null; then
        break
      fi
      port=
    done
    [[ -n "$port" ]] || { cat "$state/pgbouncer$n/pgbouncer.log" >&2 || true; die "pooler $n did not start"; }
  done

  # libpq's own files: the service names the database and account, the password file holds the secret.
  {
    printf '[kdx]\nhost=127.0.0.1\nport=%s\ndbname=%s\nuser=%s\n' "$pgport" "$kDatabase" "$kAccount"
  } >"$state/pg_service.conf"
  printf '127.0.0.1:*:%s:%s:%s\n' "$kDatabase" "$kAccount" "$password" >"$state/pgpass"
  chmod 600 "$state/pgpass"

  local poolers=""
  for (( n = 1; n <= kPoolers; n++ )); do
    poolers+="${poolers:+ }127.0.0.1:$(cat "$state/pgbouncer$n/port")"
  done
  cat >"$state/env" <<ENV
export PGSERVICEFILE='$state/pg_service.conf'
export PGPASSFILE='$state/pgpass'
export KDX_PG_PORT='$pgport'
export KDX_PG_POOLERS='$poolers'
export KDX_PG_POOLER_CONTROL='$(cd "$(dirname "$0")" && pwd)/servers.sh pooler $state'
export KDX_PG_BINDIR='$bindir'
ENV
}

stop() {
  local state=$1 bindir n
  [[ -d "$state" ]] || return 0
  for (( n = 1; n <= kPoolers; n++ )); do
    [[ -d "$state/pgbouncer$n" ]] && pooler_stop "$state" "$n"
  done
  if [[ -f "$state/pgdata/postmaster.pid" ]]; then
    bindir=$(pg_bindir)
    as_server "$bindir/pg_ctl" -D "$state/pgdata" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
  fi
  rm -rf "$state"
}

case "${1:-}" in
  start)  [[ $# -eq 2 ]] || die "usage: $0 start STATE"; start "$2" ;;
  stop)   [[ $# -eq 2 ]] || die "usage: $0 stop STATE"; stop "$2" ;;
  pooler)
    [[ $# -eq 4 && "$4" =~ ^[1-9]$ && -d "$2/pgbouncer$4" ]] || die "usage: $0 pooler STATE stop|start|status N"
    case "$3" in
      start)  pooler_start "$2" "$4" ;;
      stop)   pooler_stop "$2" "$4" ;;
      status) pooler_pid "$2" "$4" >/dev/null ;;
      *)      die "usage: $0 pooler STATE stop|start|status N" ;;
    esac ;;
  *) die "usage: $0 start|stop STATE | pooler STATE stop|start|status N" ;;
esac
