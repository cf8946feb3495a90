#!/bin/sh
# Throwaway PostgreSQL clusters for the failover and encryption tests: a
# primary, a synchronous streaming standby, a server with a test certificate.
# Run as root, the servers run as the postgres user (PostgreSQL refuses root).
#   clusters.sh check
#   clusters.sh primary DIR PORT ADDRESS          a primary that waits for one synchronous standby
#   clusters.sh standby DIR PORT ADDRESS PRIMARY  a streaming copy of the primary at PRIMARY:PORT
#   clusters.sh wait-sync DIR PORT ADDRESS        until the primary has its synchronous standby
#   clusters.sh crash DIR                         the server stops at once, as in a power cut
#   clusters.sh promote DIR PORT ADDRESS          the standby takes writes, with no standby of its own
#   clusters.sh single DIR PORT ADDRESS           a server on its own, nothing vacuumed behind the test's back
#   clusters.sh cut-off DIR PORT ADDRESS          the standby stops receiving and, once promoted, refuses writes until 'open'
#   clusters.sh open DIR PORT ADDRESS             the server takes writes again
#   clusters.sh tls DIR PORT CERTS                a server on localhost with CERTS/server.{crt,key}
#   clusters.sh stop DIR
set -eu
BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
SUPERUSER=shopadmin

as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
own() {
  if [ "$(id -u)" = 0 ]; then chown -R postgres "$@"; fi
}
psql_at() { # ADDRESS PORT SQL
  as_owner "$BIN/psql" -X -q -t -A -h "$1" -p "$2" -U "$SUPERUSER" -d postgres -c "$3"
}
new_cluster() { # DIR PORT LISTEN
  mkdir -p "$1"; own "$1"; chmod 700 "$1"
  as_owner "$BIN/initdb" -D "$1" -A trust -U "$SUPERUSER" -E UTF8 --locale=C.UTF-8 >"$1.initdb.log" 2>&1
  cat >>"$1/postgresql.conf" <<CONF
listen_addresses = '$3'
port = $2
unix_socket_directories = ''
fsync = off
CONF
  echo "host all all 127.0.0.0/8 trust" >>"$1/pg_hba.conf"
  echo "host replication all 127.0.0.0/8 trust" >>"$1/pg_hba.conf"
}
start() { touch "$1.log"; own "$1.log"; as_owner "$BIN/pg_ctl" -D "$1" -l "$1.log" -w -t 60 start >/dev/null; }

cmd=$1; shift
case "$cmd" in
  check)
    [ -x "$BIN/initdb" ] && [ -x "$BIN/pg_basebackup" ] || { echo "no PostgreSQL server programs in /usr/lib/postgresql"; exit 1; }
    if [ "$(id -u)" = 0 ]; then
      id postgres >/dev/null 2>&1 || { echo "no postgres user to run the servers as"; exit 1; }
      command -v runuser >/dev/null || { echo "no runuser"; exit 1; }
    fi ;;
  primary)
    new_cluster "$1" "$2" "$3"
    echo "synchronous_standby_names = '*'" >>"$1/postgresql.conf"
    # Applied on the standby before the commit returns, not only written: the
    # test names the standby first, and it must already hold a new database.
    echo "synchronous_commit = remote_apply" >>"$1/postgresql.conf"
    start "$1" ;;
  standby)
    mkdir -p "$1"; own "$1"; chmod 700 "$1"
    as_owner "$BIN/pg_basebackup" -h "$4" -p "$2" -U "$SUPERUSER" -D "$1" -R -X stream >"$1.basebackup.log" 2>&1
    cat >>"$1/postgresql.conf" <<CONF
listen_addresses = '$3'
CONF
    start "$1" ;;
  wait-sync)
    for _ in $(seq 1 300); do
      [ "$(psql_at "$3" "$2" "select count(*) from pg_stat_replication where sync_state = 'sync'")" = 1 ] && exit 0
      sleep 0.1
    done
    echo "the standby did not become synchronous"; exit 1 ;;
  crash)
    as_owner "$BIN/pg_ctl" -D "$1" -m immediate -w stop >/dev/null ;;
  promote)
    as_owner "$BIN/pg_ctl" -D "$1" -w -t 60 promote >/dev/null
    # It kept the old primary's wish for a synchronous standby it does not have.
    psql_at "$3" "$2" "alter system set synchronous_standby_names = ''" >/dev/null
    psql_at "$3" "$2" "select pg_reload_conf()" >/dev/null ;;
  single)
    new_cluster "$1" "$2" "$3"
    echo "autovacuum = off" >>"$1/postgresql.conf"
    start "$1" ;;
  cut-off)
    psql_at "$3" "$2" "alter system set primary_conninfo = ''" >/dev/null
    psql_at "$3" "$2" "alter system set default_transaction_read_only = on" >/dev/null
    psql_at "$3" "$2" "select pg_reload_conf()" >/dev/null
    for _ in $(seq 1 300); do
      [ "$(psql_at "$3" "$2" "select count(*) from pg_stat_wal_receiver")" = 0 ] && exit 0
      sleep 0.1
    done
    echo "the standby kept receiving"; exit 1 ;;
  open)
    psql_at "$3" "$2" "alter system reset default_transaction_read_only" >/dev/null
    psql_at "$3" "$2" "select pg_reload_conf()" >/dev/null ;;
  tls)
    new_cluster "$1" "$2" localhost
    cp "$3/server.crt" "$3/server.key" "$1/"; own "$1"; chmod 600 "$1/server.key"
    cat >>"$1/postgresql.conf" <<CONF
ssl = on
ssl_cert_file = 'server.crt'
ssl_key_file = 'server.key'
CONF
    echo "hostssl all all 127.0.0.0/8 trust" >"$1/pg_hba.conf.new"
    echo "hostssl all all ::1/128 trust" >>"$1/pg_hba.conf.new"
    mv "$1/pg_hba.conf.new" "$1/pg_hba.conf"; own "$1"
    start "$1" ;;
  stop)
    [ -f "$1/postmaster.pid" ] && as_owner "$BIN/pg_ctl" -D "$1" -m immediate -w stop >/dev/null || true ;;
  *) echo "unknown command $cmd"; exit 2 ;;
esac
