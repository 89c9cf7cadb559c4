#!/usr/bin/python3
# A real FTP server (pyftpdlib) for the tests, on 127.0.0.1 and a free port.
# It prints the port on its first line of output and serves until it is
# killed. --cut NAME=BYTES sends only the first BYTES of NAME and then drops
# the control connection; --stall NAME answers RETR of NAME and sends nothing;
# --refuse-store TEXT refuses STOR of every name that contains TEXT.
import argparse
import io
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FileProducer, FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def make_cert(folder):
    from OpenSSL import crypto
    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.get_subject().CN = "127.0.0.1"
    cert.set_serial_number(1)
    cert.gmtime_adj_notBefore(-3600)
    cert.gmtime_adj_notAfter(86400)
    cert.set_issuer(cert.get_subject())
    cert.set_pubkey(key)
    cert.add_extensions([
        crypto.X509Extension(b"basicConstraints", True, b"CA:TRUE"),
        crypto.X509Extension(b"subjectAltName", False, b"IP:127.0.0.1"),
    ])
    cert.sign(key, "sha256")
    cert_path = os.path.join(folder, "cert.pem")
    key_path = os.path.join(folder, "key.pem")
    with open(cert_path, "wb") as f:
        f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
    with open(key_path, "wb") as f:
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
    return cert_path, key_path


def end_with_parent():
    # A test killed before it could stop the server takes the server along.
    import ctypes
    import signal
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
    if os.getppid() == 1:
        sys.exit(1)


def main():
    end_with_parent()
    p = argparse.ArgumentParser()
    p.add_argument("--home", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--tls-dir")
    p.add_argument("--cut", action="append", default=[])
    p.add_argument("--stall", action="append", default=[])
    p.add_argument("--refuse-store", action="append", default=[])
    a = p.parse_args()
    logging.basicConfig(level=logging.DEBUG if os.environ.get("ZELVARIN_FTP_DEBUG") else logging.ERROR, format="%(asctime)s %(message)s", filename=os.environ.get("ZELVARIN_FTP_DEBUG"))

    cut = {}
    for item in a.cut:
        name, _, size = item.rpartition("=")
        cut[name] = int(size)
    stall = set(a.stall)
    refuse = list(a.refuse_store)

    base = TLS_FTPHandler if a.tls_dir else FTPHandler

    class Handler(base):
        cutting = False

        def ftp_RETR(self, file):
            name = os.path.basename(file)
            if name in stall:
                self.respond("150 File status okay. About to open data connection.")
                return
            if name in cut:
                with open(file, "rb") as f:
                    data = f.read(cut[name])
                fd = io.BytesIO(data)
                fd.name = file
                self.cutting = True
                self.push_dtp_data(FileProducer(fd, self._current_type), isproducer=True, file=fd, cmd="RETR")
                return file
            return super().ftp_RETR(file)

        def ftp_STOR(self, file, mode="w"):
            if any(t in os.path.basename(file) for t in refuse):
                self.respond("550 Not enough space.")
                return
            return super().ftp_STOR(file, mode)

        def respond(self, resp, logfun=None):
            if self.cutting and resp.startswith("226"):
                self.cutting = False
                self.close()
                return
            return super().respond(resp) if logfun is None else super().respond(resp, logfun)

    auth = DummyAuthorizer()
    auth.add_user(a.user, a.password, a.home, perm="elradfmwMT")
    Handler.authorizer = auth
    Handler.abstracted_fs = AbstractedFS
    if a.tls_dir:
        class DataHandler(TLS_DTPHandler):
            # libcurl starts the data connection's TLS handshake before the
            # transfer command; pyftpdlib would take the early bytes for a
            # dropped connection.
            def readable(self):
                if self._ssl_accepting or self._ssl_want_read:
                    return True
                return super().readable()

        Handler.dtp_handler = DataHandler
        Handler.certfile, Handler.keyfile = make_cert(a.tls_dir)
        Handler.tls_control_required = True
        Handler.tls_data_required = True
    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
