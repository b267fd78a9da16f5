# A login as an RFC 1143 server asks for it (twisted.conch.telnet keeps each option's state): the
# password with WILL ECHO, WONT ECHO after it, then "Retype password:" with WILL ECHO again. The
# next request for an option waits until the client has answered the last one, so a client that
# leaves WONT ECHO unanswered never sees the second question. Lines end with CR LF: Twisted's telnet
# holds a lone CR until the byte after it has come.
import sys

from twisted.conch.telnet import ECHO, TelnetProtocol, TelnetTransport
from twisted.internet import protocol, reactor


class Login(TelnetProtocol):
    def connectionMade(self):
        self.step = 0
        self.buffer = b""
        self.lines = []
        self.transport.write(b"Password: ")
        self.askEcho()

    def askEcho(self):
        self.transport.will(ECHO).addErrback(self.failed)

    def failed(self, reason):
        print("negotiation failed:", reason.value, flush=True)
        self.transport.write(b"\r\nNegotiation failed.\r\n")

    def dataReceived(self, data):
        self.buffer += data
        while b"\n" in self.buffer:
            line, _, self.buffer = self.buffer.partition(b"\n")
            self.lineReceived(line.rstrip(b"\r"))

    def lineReceived(self, line):
        self.lines.append(line)
        print("line:", line.decode("latin-1"), flush=True)
        if self.step == 0:
            self.step = 1
            d = self.transport.wont(ECHO)
            d.addCallback(lambda _: (self.transport.write(b"\r\nRetype password: "), self.askEcho()))
            d.addErrback(self.failed)
        elif self.step == 1:
            self.step = 2
            same = b"the same" if self.lines[0] == self.lines[1] else b"different"
            d = self.transport.wont(ECHO)
            d.addCallback(lambda _: self.transport.write(b"\r\nPasswords are " + same + b". Welcome.\r\n"))
            d.addErrback(self.failed)


factory = protocol.ServerFactory()
factory.protocol = lambda: TelnetTransport(Login)
port = reactor.listenTCP(0, factory, interface="127.0.0.1")
print("port", port.getHost().port, flush=True)
reactor.run()
